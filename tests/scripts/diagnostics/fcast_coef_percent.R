# References of fcast_coef_percent.vka: forecasts of y from x with the given
# coefficients (x 2, constant 1), the growth ratios and relative errors of the
# PERCENT columns, and the forecast-error measures. Run: Rscript fcast_coef_percent.R
x <- 1:6
y <- c(3.5, 4.8, 0, 9.1, 10.6, 13.3)
p <- 2 * x + 1
e <- y - p
ratio <- function(a, d) ifelse(d != 0, a / d, 0)
n <- length(y)
gy <- c(0, ratio(y[-1], y[-n]))
gp <- c(0, ratio(p[-1], p[-n]))
ge <- ratio(e, y)
print(signif(data.frame(obs = x, y, p, e, gy, gp, ge), 5))
mse <- mean(e^2)
cat("sum|e|", sum(abs(e)), "r2op", cor(y, p)^2, "mean", mean(e), "sse", sum(e^2),
    "mse", mse, "mae", mean(abs(e)), "rmse", sqrt(mse), "\n")
cat("mspe", sum(ifelse(y != 0, (100 * e / y)^2, 0)) / n,
    "U", sqrt(sum(e[-1]^2) / sum(diff(y)^2)), "\n")
sy <- sqrt(mean((y - mean(y))^2)); sp <- sqrt(mean((p - mean(p))^2))
bias <- (mean(p) - mean(y))^2 / mse; vr <- (sp - sy)^2 / mse; cv <- 1 - bias - vr
r <- 1 - cv * mse / (2 * sp * sy); reg <- (sp - r * sy)^2 / mse
cat("bias", bias, "var", vr, "cov", cv, "reg", reg, "dist", 1 - reg - bias, "\n")
# Rows 4..6 alone (the first row of the range has ratios 0).
k <- 4:6
cat("rows 4..6: mean", mean(e[k]), "sse", sum(e[k]^2), "U", sqrt(sum(e[k][-1]^2) / sum(diff(y[k])^2)), "\n")
# After least squares on rows 1..6: forecasts and their standard errors
# sqrt(se.fit^2 + s^2) for rows 4 to 6.
f <- lm(y ~ x)
print(coef(f), digits = 12)
q <- predict(f, data.frame(x = 4:6), se.fit = TRUE)
print(data.frame(p = q$fit, se = sqrt(q$se.fit^2 + q$residual.scale^2)), digits = 8)
