y  <- c(10.2, 11.8, 12.1, 14.6, 15.0, 16.9, 17.3, 19.8)
x1 <- c( 1.0,  2.1,  2.9,  4.2,  4.8,  6.1,  7.0,  8.2)
x2 <- c( 3.1,  2.4,  4.0,  3.3,  5.2,  4.1,  5.9,  6.3)
z1 <- c( 1.3,  1.8,  3.2,  3.9,  5.1,  5.8,  7.4,  7.9)
z2 <- c( 2.8,  2.9,  3.6,  3.9,  4.7,  4.6,  5.5,  6.6)
# Z1 pairs with X1 (rows 1..8 X1, rows 9..16 Z1); X2, the constant and Y repeat.
f1 <- lm(c(y, y) ~ c(x1, z1) + c(x2, x2))
print(coef(f1), digits=12); print(sqrt(diag(vcov(f1))), digits=12)
print(resid(f1), digits=10); print(sum(resid(f1)^2), digits=12)
# Both plain regressors paired, no constant, observations 1..4.
i <- 1:4
f2 <- lm(c(y[i], y[i]) ~ 0 + c(x1[i], z1[i]) + c(x2[i], z2[i]))
print(coef(f2), digits=12); print(sqrt(diag(vcov(f2))), digits=12)
# Weighted by X2, the weights repeated in the second half.
f3 <- lm(c(y, y) ~ c(x1, z1) + c(x2, x2), weights = c(x2, x2))
print(coef(f3), digits=12); print(sqrt(diag(vcov(f3))), digits=12)
