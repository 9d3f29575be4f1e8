# Reference values of grunfeld_pooled.vka: Grunfeld's investment data (10
# firms, 1935-1954; gretl's misc/grunfeld.gdt, the rows of grunfeld.txt). Fixed
# effects by least squares with firm dummies; pooled least squares with
# Beck-Katz panel-corrected standard errors (gretl: set pcse on; ols --robust).
d <- read.table("grunfeld.txt", col.names = c("firm", "invest", "value", "kstock"))
fe <- lm(invest ~ value + kstock + factor(firm) - 1, data = d)
print(summary(fe)$coefficients[1:2, ], digits = 7)
cat("effects", format(coef(fe)[3:12], digits = 7), "\n")
cat("SSE", format(sum(residuals(fe)^2), digits = 8), "\n")
ols <- lm(invest ~ value + kstock, data = d)
X <- model.matrix(ols); e <- residuals(ols); N <- 10; T <- 20
E <- matrix(e, T, N); S <- crossprod(E) / T
A <- solve(crossprod(X)); M <- crossprod(X, kronecker(S, diag(T)) %*% X)
cat("OLS b", format(coef(ols), digits = 7), "\n")
cat("Beck-Katz se", format(sqrt(diag(A %*% M %*% A)), digits = 7), "\n")
# Fixed effects with the value coefficient held at 0.1 (RESTRICT VALUE = 0.1).
fr <- lm(I(invest - 0.1 * value) ~ kstock + factor(firm) - 1, data = d)
print(summary(fr)$coefficients[1, ], digits = 7)
