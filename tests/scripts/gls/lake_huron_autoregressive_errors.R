# Reference values of lake_huron_autoregressive_errors.vka: LakeHuron on the
# trend t = year - 1920. Prais-Winsten and Cochrane-Orcutt (first
# observation dropped) iterated to convergence; exact ML and the
# conditional-sum-of-squares MA(1) by arima.
y <- as.numeric(LakeHuron); t <- as.numeric(time(LakeHuron)) - 1920
X <- cbind(t, 1); n <- length(y)
fit <- function(rho, drop) {
  ys <- y[-1] - rho * y[-n]; Xs <- X[-1, ] - rho * X[-n, ]
  if (!drop) { ys <- c(sqrt(1 - rho^2) * y[1], ys); Xs <- rbind(sqrt(1 - rho^2) * X[1, ], Xs) }
  lm.fit(Xs, ys)
}
for (drop in c(FALSE, TRUE)) {
  rho <- 0
  for (i in 1:200) {
    b <- fit(rho, drop)$coefficients
    e <- y - X %*% b
    rn <- sum(e[-1] * e[-n]) / (sum(e^2) - e[n]^2)
    if (abs(rn - rho) < 1e-12) break
    rho <- rn
  }
  cat(if (drop) "Cochrane-Orcutt" else "Prais-Winsten", "rho", format(rho, digits = 7),
      "b", format(b, digits = 7), "\n")
}
m <- arima(LakeHuron, order = c(1, 0, 0), xreg = t, method = "ML")
print(m$coef, digits = 7); print(logLik(m), digits = 7)
print(arima(LakeHuron, order = c(0, 0, 1), xreg = t, method = "CSS")$coef, digits = 7)
# Prais-Winsten with the trend fixed at -0.02 (RESTRICT T = -0.02): the
# intercept alone on y + 0.02 t.
z <- y + 0.02 * t; rho <- 0
for (i in 1:200) {
  zs <- c(sqrt(1 - rho^2) * z[1], z[-1] - rho * z[-n])
  cs <- c(sqrt(1 - rho^2), rep(1 - rho, n - 1))
  a <- sum(cs * zs) / sum(cs^2)
  e <- z - a
  rn <- sum(e[-1] * e[-n]) / (sum(e^2) - e[n]^2)
  if (abs(rn - rho) < 1e-12) break
  rho <- rn
}
cat("restricted Prais-Winsten rho", format(rho, digits = 7), "intercept", format(a, digits = 7), "\n")
