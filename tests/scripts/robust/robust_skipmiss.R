# Reference values of robust_skipmiss.vka: the least-absolute-errors line
# through the six complete observations (the third has a missing value).
library(quantreg)
d <- data.frame(y = c(1, 2, 5, 4, 7, 8), x = c(1, 2, 4, 5, 6, 7))
f <- rq(y ~ x, data = d)
print(coef(f)); print(fitted(f))
# (Intercept) -0.1666667, x 1.1666667; fitted 1 2.166667 4.5 5.666667 6.833333 8
