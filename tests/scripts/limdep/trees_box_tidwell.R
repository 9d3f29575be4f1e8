# Reference values of trees_box_tidwell.vka: Box-Tidwell powers of Girth and
# Height for Volume in R's trees data (car::boxTidwell iterates the same
# two auxiliary regressions), and the final regression on the Box-Cox forms.
library(car)
bt <- boxTidwell(Volume ~ Girth + Height, data = trees, tol = 1e-6)
print(bt$result[, "MLE of lambda"], digits = 8)
l <- bt$result[, "MLE of lambda"]
m <- lm(Volume ~ I((Girth^l[1] - 1) / l[1]) + I((Height^l[2] - 1) / l[2]), data = trees)
print(signif(coef(m), 8))
print(as.numeric(logLik(m)), digits = 10)
