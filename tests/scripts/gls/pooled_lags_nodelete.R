# Reference values of pooled_lags_nodelete.vka.
# 3 cross-sections of 6 periods; X lagged one period within each section,
# the first period of each taking the pre-sample value 0 (SET NODELETE).
d <- data.frame(cs = rep(1:3, each = 6),
  y = c(5.1, 6.3, 7.2, 6.8, 8.1, 9.0, 3.2, 4.1, 4.0, 5.5, 6.1, 6.4, 7.7, 8.2, 9.9, 9.1, 10.4, 11.8),
  x = c(1.0, 1.4, 2.1, 1.9, 2.6, 3.1, 0.5, 0.9, 1.2, 1.6, 2.2, 2.3, 2.8, 3.0, 3.9, 3.6, 4.4, 5.0),
  z = c(2, 3, 3, 4, 5, 5, 1, 2, 2, 3, 3, 4, 4, 4, 5, 6, 6, 7))
d$xl <- ave(d$x, d$cs, FUN = function(v) c(0, head(v, -1)))
m <- lm(y ~ xl + z, data = d)
print(coef(m), digits = 10); print(sqrt(diag(vcov(m))), digits = 7); cat("SSE", format(sum(resid(m)^2), digits=10), "\n")
fe <- lm(y ~ xl + z + factor(cs) - 1, data = d)
print(coef(fe), digits = 10); print(sqrt(diag(vcov(fe)))[1:2], digits = 7)
# The lag over the whole stacked series (what a shifted series gives)
d$xs <- c(0, head(d$x, -1))
print(coef(lm(y ~ xs + z, data = d)), digits = 10)
