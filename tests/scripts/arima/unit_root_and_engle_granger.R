# Reference values of unit_root_and_engle_granger.vka: a cointegrated pair
# (Y = 0.5 + 2X + AR(1) noise, X a random walk; 100 observations, stored in
# the script), augmented Dickey-Fuller statistics from urca::ur.df for the
# three deterministic cases, and the Engle-Granger residual tests.
library(urca)
set.seed(27)
n <- 100
x <- cumsum(rnorm(n))
y <- 0.5 + 2 * x + arima.sim(list(ar = 0.5), n)
y <- round(y, 3); x <- round(x, 3)
write.table(data.frame(X = x, Y = y), "pair.txt", row.names = FALSE, col.names = FALSE)
for (lags in c(0, 2)) for (type in c("none", "drift", "trend")) {
  r <- ur.df(y, type = type, lags = lags)
  cat(type, lags, "tau/phi:", format(r@teststat, digits = 8), "\n")
}
# Engle-Granger: DF on the residuals of the cointegrating regressions
e1 <- residuals(lm(y ~ x))
tt <- 1:n
e2 <- residuals(lm(y ~ x + tt))
for (lags in c(0, 1)) {
  cat("EG const lags", lags, format(ur.df(e1, type = "none", lags = lags)@teststat, digits = 8), "\n")
  cat("EG trend lags", lags, format(ur.df(e2, type = "none", lags = lags)@teststat, digits = 8), "\n")
}
