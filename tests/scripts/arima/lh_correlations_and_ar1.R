# Reference values of lh_correlations_and_ar1.vka (R's datasets::lh, 48
# observations): autocorrelations to lag 24, partial autocorrelations to
# lag 12, Ljung-Box Q statistics, and the AR(1) fits by exact maximum
# likelihood and by conditional sum of squares.
x <- as.numeric(lh)
print(signif(acf(x, lag.max = 24, plot = FALSE)$acf[-1], 6))
print(signif(as.numeric(pacf(x, lag.max = 12, plot = FALSE)$acf), 6))
print(signif(sapply(1:24, function(k) Box.test(x, lag = k, type = "Ljung-Box")$statistic), 6))
print(arima(x, order = c(1, 0, 0)))
print(arima(x, order = c(1, 0, 0), method = "CSS"))
