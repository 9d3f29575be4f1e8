# Reference values for outputs_and_silenced_restrictions.vka:
#   Rscript outputs_and_silenced_restrictions.R
y  <- c(12.1, 13.4, 12.9, 14.8, 15.2, 14.1, 16.3, 17.0, 16.2, 18.4)
x1 <- c(3.1, 2.7, 4.2, 3.9, 5.0, 4.4, 5.8, 5.1, 6.3, 6.0)
x2 <- c(1.0, 0.4, 1.7, 0.9, 0.2, 1.5, 0.8, 1.9, 0.3, 1.1)
print(coef(lm(y ~ x1 + x2)), digits = 7)
m <- lm(y ~ x1); print(coef(m), digits = 7); print(vcov(m), digits = 7)
print(sqrt(diag(vcov(m))), digits = 7)
print(fitted(m), digits = 7)
print(fitted(lm(y ~ x1, subset = 1:4)), digits = 7)
# Restricted: b1 + b2 = 1, i.e. y - x2 = a + b1 (x1 - x2)
r <- lm(I(y - x2) ~ I(x1 - x2)); b <- coef(r)
print(c(b[1], b[2], 1 - b[2]), digits = 7)
