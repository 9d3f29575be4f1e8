# Reference values of airline_model_seasonal.vka: the airline model
# (0,1,1)x(0,1,1)12 of log(AirPassengers), by exact maximum likelihood and by
# conditional sum of squares. R writes the MA polynomial as 1 + theta B.
x <- log(as.numeric(AirPassengers))
print(arima(x, order = c(0, 1, 1), seasonal = list(order = c(0, 1, 1), period = 12)))
print(arima(x, order = c(0, 1, 1), seasonal = list(order = c(0, 1, 1), period = 12),
            method = "CSS"))
# Forecasts of the next 12 months from the coefficients estimated here.
f <- arima(x, order = c(0, 1, 1), seasonal = list(order = c(0, 1, 1), period = 12),
           fixed = c(-0.3969557, -0.6133784), transform.pars = FALSE)
p <- predict(f, 12)
print(round(p$pred, 5))
print(round(p$se / p$se[1], 5))
