# Reference values for confidence_after_olsq.vka: Rscript confidence_after_olsq.R
y  <- c(3.1, 4.2, 4.8, 6.9, 7.1, 8.8, 9.2, 11.5)
x1 <- c(1, 2, 3, 4, 5, 6, 7, 8)
x2 <- c(2.0, 1.5, 3.5, 2.5, 4.0, 3.0, 5.5, 4.5)
f <- lm(y ~ x1 + x2)
# The engine uses the tabled t points 2.571 and 2.015 for 5 d.f.
print(qt(c(0.975, 0.95), 5), digits = 6)     # 2.57058 2.01505
print(confint(f, level = 0.95), digits = 6)  # (Intercept) 1.608656 3.216616; x1 1.136149 1.564287; x2 -0.857375 -0.071601
print(confint(f, level = 0.90), digits = 6)  # x1 1.182411 1.518024; x2 -0.772467 -0.156509
# sigma^2 intervals: d s2 / chi-square points
s2 <- summary(f)$sigma^2; d <- 5
print(d * s2 / qchisq(c(0.975, 0.95, 0.05, 0.025), d), digits = 6)  # 0.0373015 0.0432384 0.4178795 0.5758714
# Joint region of (x1, x2): (b - bhat)' V^-1 (b - bhat) = 2 F, F = 5.79 (tabled F(2, 5) 5%)
V <- vcov(f)[2:3, 2:3]; b <- coef(f)[2:3]; Fv <- 5.79
h <- sqrt(2 * Fv * V[1, 1]); u <- seq(-h, h, length.out = 4)
w <- sapply(u, function(uu) {
  disc <- V[1, 2]^2 * uu^2 - V[1, 1] * (V[2, 2] * uu^2 - 2 * Fv * det(V))
  (V[1, 2] * uu + c(1, -1) * sqrt(max(disc, 0))) / V[1, 1]
})
print(rbind(b[1] + u, b[2] + w), digits = 8)
# 1.066832558 1.255756096 1.44467963 1.63360317
# upper -0.038344699 -0.041314818 -0.32541036 -0.89063134
# lower -0.038344699 -0.603565671 -0.88766122 -0.89063134
print(qf(0.95, 2, 5), digits = 6)  # 5.78614 (the table holds 5.79)
