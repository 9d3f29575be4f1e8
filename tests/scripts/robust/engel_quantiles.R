# Reference values of engel_quantiles.vka: quantreg's engel data (income,
# food expenditure of 235 Belgian households), median and first-quartile
# regression quantiles by rq (Barrodale-Roberts simplex), and the variance
# factor c = 1/(2 f)^2 with f the difference quotient 2d / (n (r[j+d] - r[j-d]))
# of the sorted residuals, d = floor((n - K - 1)/6) = 38, j = floor(n tau).
library(quantreg)
data(engel)
X <- cbind(engel$income, 1)
n <- nrow(engel)
for (tau in c(.5, .25)) {
  f <- rq(foodexp ~ income, tau = tau, data = engel)
  r <- sort(resid(f)); j <- floor(n * tau); d <- 38
  fd <- 2 * d / (n * (r[j + d] - r[j - d])); c <- 1 / (2 * fd)^2
  cat("tau", tau, "coefficients", format(coef(f), digits = 10),
      "objective", format(sum(resid(f) * (tau - (resid(f) < 0))), digits = 7),
      "c", format(c, digits = 10),
      "se", format(sqrt(diag(solve(crossprod(X))) * c), digits = 7), "\n")
}
# tau 0.5 coefficients 81.4822474 0.5601806 objective 8779.966 c 9141.056 se 0.01203732 13.37013
# tau 0.25 coefficients 95.4835396 0.4741032 objective 7082.316 c 17770.57 se 0.01678349 18.64181
# Constant-only median of 1 2 3 4: every value in [2, 3] minimises the sum
# of absolute errors (rq reports the solution is nonunique).

# Trimmed least squares, TRIMM=.1: least squares on the observations strictly
# between the regression-quantile planes at alpha = .1 + 1e-8 and 1 - alpha;
# c = (SSE/(n-K) + alpha (s1^2 + s2^2) - alpha^2 (s1 + s2)^2) / (1 - 2 alpha)^2
# with s1, s2 the quantile planes' distances from the fit at the means.
n <- nrow(engel); K <- 2; alpha <- 0.1 + 1e-8
lo <- rq(foodexp ~ income, tau = alpha, data = engel)
hi <- rq(foodexp ~ income, tau = 1 - alpha, data = engel)
keep <- resid(lo) > 1e-8 & resid(hi) < -1e-8  # the quantile planes pass exactly through K points each
m <- lm(foodexp ~ income, data = engel, subset = keep)
b <- coef(m); xbar <- c(1, mean(engel$income))
s1 <- sum(xbar * (coef(lo) - b)); s2 <- sum(xbar * (coef(hi) - b))
sse <- sum(resid(m)^2)
c <- (sse / (n - K) + alpha * (s1^2 + s2^2) - alpha^2 * (s1 + s2)^2) / (1 - 2 * alpha)^2
X <- cbind(1, engel$income)
cat("trimmed: kept", sum(keep), "coefficients", format(b, digits = 10), "c", format(c, digits = 10),
    "se", format(sqrt(diag(solve(crossprod(X))) * c), digits = 7), "\n")
# trimmed: kept 186 coefficients 94.0446215 0.5431956 c 10490.395 se 14.32298 0.01289518
