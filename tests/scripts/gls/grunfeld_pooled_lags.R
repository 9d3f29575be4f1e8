# Reference values of grunfeld_pooled_lags.vka: Grunfeld's investment data
# (10 firms, 1935-1954) with last year's firm value, lagged within each
# firm (the first year of every firm has none and is left out). The within
# (fixed effects) estimator by least squares with firm dummies, which is
# plm(invest ~ lag(value) + kstock, model = "within") with its effects;
# pooled least squares on the same 190 rows.
d <- read.table("grunfeld.txt", col.names = c("firm", "invest", "value", "kstock"))
d$lvalue <- ave(d$value, d$firm, FUN = function(v) c(NA, head(v, -1)))
fe <- lm(invest ~ lvalue + kstock + factor(firm) - 1, data = d)
print(coef(fe), digits = 10)
print(sqrt(diag(vcov(fe)))[1:2], digits = 7)
cat("SSE", format(sum(residuals(fe)^2), digits = 10), "\n")
cat("firm 3 fitted", format(fitted(fe)[d$firm[!is.na(d$lvalue)] == 3], digits = 10), "\n")
ols <- lm(invest ~ lvalue + kstock, data = d)
print(coef(ols), digits = 10)
print(sqrt(diag(vcov(ols))), digits = 7)
