# Hald cement data (Draper and Smith); F statistics of the stepwise path with
# PE = PX = 0.15 computed from nested least-squares fits.
y  <- c(78.5,74.3,104.3,87.6,95.9,109.2,102.7,72.5,93.1,115.9,83.8,113.3,109.4)
x1 <- c(7,1,11,11,7,11,3,1,2,21,1,11,10); x2 <- c(26,29,56,31,52,55,71,31,54,47,40,66,68)
x3 <- c(6,15,8,8,6,9,17,22,18,4,23,9,8);  x4 <- c(60,52,20,47,33,22,6,44,22,26,34,12,12)
Fadd <- function(small, big) { a <- anova(lm(small), lm(big)); c(a$F[2], a$`Pr(>F)`[2]) }
print(rbind(x4_in = Fadd(y ~ 1, y ~ x4), x1_in = Fadd(y ~ x4, y ~ x4 + x1),
            x2_in = Fadd(y ~ x4 + x1, y ~ x4 + x1 + x2), x4_out = Fadd(y ~ x1 + x2, y ~ x1 + x2 + x4),
            x3_if = Fadd(y ~ x1 + x2, y ~ x1 + x2 + x3), x4_if = Fadd(y ~ x1 + x2, y ~ x1 + x2 + x4)), digits = 10)
print(coef(lm(y ~ x1 + x2)), digits = 12); cat("RSS", sum(resid(lm(y ~ x1 + x2))^2), "\n")
