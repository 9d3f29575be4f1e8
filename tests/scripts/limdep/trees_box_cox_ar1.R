# Reference values of trees_box_cox_ar1.vka: the Box-Cox regression of
# Volume on Girth and Height (R's trees) with AR(1) errors at a fixed pair
# (lambda 0.5, rho 0.5): exact AR(1) maximum likelihood by nlme::gls with
# rho fixed, plus the Jacobian (lambda - 1) sum(log Volume).
library(nlme)
d <- trees
d$t <- seq_len(nrow(d))
d$y <- (d$Volume^0.5 - 1) / 0.5
m <- gls(y ~ Girth + Height, data = d, method = "ML",
         correlation = corAR1(0.5, form = ~t, fixed = TRUE))
cat("LLF", format(as.numeric(logLik(m)) - 0.5 * sum(log(d$Volume)), digits = 10), "\n")
print(signif(coef(m), 8))
