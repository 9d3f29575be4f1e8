# Reference values of clotting_weighted_gls.vka: the clotting times of lot 1
# (?glm) on log(u), with error variances proportional to u, fitted by
# weighted least squares with weights 1/u.
u <- c(5, 10, 15, 20, 30, 40, 60, 80, 100)
lot1 <- c(118, 58, 42, 35, 27, 25, 21, 19, 18)
m <- lm(lot1 ~ log(u), weights = 1 / u)
print(summary(m)$coefficients, digits = 7)
cat("logLik", format(as.numeric(logLik(m)), digits = 7), "\n")
cat("weighted SSE", format(sum(residuals(m)^2 / u), digits = 7), "\n")
