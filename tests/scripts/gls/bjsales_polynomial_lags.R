# Reference values of bjsales_polynomial_lags.vka: R's BJsales on five lags
# (0-4) of BJsales.lead whose coefficients lie on a quadratic in the lag:
# least squares on the three polynomial regressors, then the lag
# coefficients b = H a with covariance H V H'.
y <- as.numeric(BJsales); x <- as.numeric(BJsales.lead); n <- length(y)
L <- sapply(0:4, function(l) x[(5 - l):(n - l)])
H <- outer(0:4, 0:2, "^")
m <- lm(y[5:n] ~ I(L %*% H))
a <- coef(m)[-1]; V <- vcov(m)[-1, -1]
b <- H %*% a; Vb <- H %*% V %*% t(H)
cat("lag coefficients", format(b, digits = 7), "\n")
cat("standard errors", format(sqrt(diag(Vb)), digits = 7), "\n")
cat("cov(b0, b1)", format(Vb[1, 2], digits = 7), "\n")
cat("intercept", format(coef(m)[1], digits = 7), "se", format(sqrt(vcov(m)[1, 1]), digits = 7), "\n")
cat("SSE", format(sum(residuals(m)^2), digits = 7), "sum of lag coefficients", format(sum(b), digits = 7), "\n")
# Unrestricted (ORDER = LAG): plain least squares on the five lags.
print(coef(lm(y[5:n] ~ L)), digits = 7)
