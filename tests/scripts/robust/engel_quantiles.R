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
