# Reference values of fcast_autoregressive_errors.vka: LakeHuron on the trend
# t = year - 1920, estimated over 1875-1964 (observations 1-90), forecast
# over observations 85-98.
y <- as.numeric(LakeHuron); t <- as.numeric(time(LakeHuron)) - 1920
# AR(1) errors by exact maximum likelihood: the forecasts beyond the
# estimation end are x b + rho^h e(90); inside it x b + rho e(t - 1).
m <- arima(y[1:90], order = c(1, 0, 0), xreg = t[1:90], method = "ML")
print(m$coef, digits = 10)
p <- predict(m, n.ahead = 8, newxreg = t[91:98])
print(p$pred, digits = 10)
b <- m$coef; e <- y - b[2] - b[3] * t
cat("one step inside", format(b[2] + b[3] * t[86:90] + b[1] * e[85:89], digits = 10), "\n")
# AR(2) errors: AUTO's own estimates (b, rho1, rho2 as printed in the
# script's COEF vector); the prediction adds rho1/(1 - rho2) e(t - 1) on
# the 2nd row, rho1 e(t - 1) + rho2 e(t - 2) from the third, and carries
# e beyond the estimation end by the same recursion.
b2 <- c(-0.3133588215e-01, 578.9582158, 0.9891761995, -0.2922625307)
e <- y - b2[2] - b2[1] * t; xb <- b2[2] + b2[1] * t
p2 <- numeric(14); u <- e
for (k in 1:14) {
  s <- 84 + k
  if (s > 90) u[s] <- b2[3] * u[s - 1] + b2[4] * u[s - 2]
  p2[k] <- xb[s] + if (k == 1) 0 else if (k == 2) u[s - 1] * b2[3] / (1 - b2[4]) else b2[3] * u[s - 1] + b2[4] * u[s - 2]
}
cat("AR(2)", format(p2, digits = 10), "\n")
# GLS with the error variance 1 + t^2/1000 (weighted least squares), and
# the forecasts with RHO=0.76 given: x b + 0.76^h e(90) beyond the end.
w <- 1 + t^2 / 1000
g <- lm(y[1:90] ~ t[1:90], weights = 1 / w[1:90])
print(coef(g), digits = 10)
e <- y - coef(g)[1] - coef(g)[2] * t; xb <- coef(g)[1] + coef(g)[2] * t
pg <- sapply(85:98, function(s) xb[s] + if (s == 85) 0 else if (s <= 90) 0.76 * e[s - 1] else 0.76^(s - 90) * e[90])
cat("GLS", format(pg, digits = 10), "\n")
