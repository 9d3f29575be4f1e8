# Reference values of trees_box_cox.vka: Box-Cox regressions of R's trees
# data (31 black cherry trees), Volume on Girth and Height.
library(MASS)
d <- trees
bc <- function(y, l) if (l == 0) log(y) else (y^l - 1) / l
J <- sum(log(d$Volume))
for (l in c(0.5, 0, 1)) {
  m <- lm(bc(Volume, l) ~ Girth + Height, data = d)
  # log-likelihood of the transformed model with the Jacobian (l - 1) J
  cat("lambda", l, "LLF", format(as.numeric(logLik(m)) + (l - 1) * J, digits = 10), "\n")
  print(signif(coef(m), 8))
  print(signif(summary(m)$coefficients[, 2], 7))
}
# The maximiser of the profile log-likelihood on a fine grid.
b <- boxcox(Volume ~ Girth + Height, data = d, lambda = seq(-1, 2, 0.0001), plotit = FALSE)
cat("MASS::boxcox maximiser", b$x[which.max(b$y)], "max", format(max(b$y), digits = 10), "\n")
m <- lm(bc(Volume, b$x[which.max(b$y)]) ~ Girth + Height, data = d)
cat("LLF at maximiser", format(as.numeric(logLik(m)) + (b$x[which.max(b$y)] - 1) * J, digits = 10), "\n")
# RESTRICT GIRTH = 10*HEIGHT at the power 0.30 that the search ends on:
# one slope on 10 Girth + Height.
m <- lm(bc(Volume, 0.3) ~ I(10 * Girth + Height), data = d)
print(signif(coef(m), 8))                                  # -2.7459449 0.04038032
print(as.numeric(logLik(m)) + (0.3 - 1) * J, digits = 10)  # -66.85408879
print(signif(summary(m)$coefficients[, 2], 7))             # 0.2403298 0.001137245
# ALL with HEIGHT held at power 1, at the power -0.08 the search ends on.
m <- lm(bc(Volume, -0.08) ~ bc(Girth, -0.08) + Height, data = d)
print(signif(coef(m), 7))                                      # -2.338348 1.86773 0.01175247
print(as.numeric(logLik(m)) + (-0.08 - 1) * J, digits = 10)    # -65.99429102
# UT at 0.5: fitted values and residuals in the units of Volume.
m <- lm(bc(Volume, 0.5) ~ Girth + Height, data = d)
p <- (0.5 * fitted(m) + 1)^2
print(signif(p[1:3], 7))                 # 9.572662 9.221289 9.278881
print(signif((d$Volume - p)[1:3], 7))    # 0.727338 1.078711 0.9211185
write.table(d[, c("Girth", "Height", "Volume")], "trees.txt", row.names = FALSE, col.names = FALSE)
# The Box-Cox log-likelihood at the grid points around the maximum.
ll <- function(l) {
  y <- (trees$Volume^l - 1) / l
  m <- lm(y ~ Girth + Height, trees)
  n <- 31
  -n / 2 * log(2 * pi * sum(resid(m)^2) / n) - n / 2 + (l - 1) * sum(log(trees$Volume))
}
print(c(ll(0.30), ll(0.31), ll(0.32)), digits = 10)
