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
# The restricted model at the same pair: GIRTH's coefficient ten times
# HEIGHT's, so one regressor 10*Girth + Height; the exact AR(1) likelihood
# by the Prais-Winsten transformation.
z <- 10 * d$Girth + d$Height
X <- cbind(z, 1)
rho <- 0.5; n <- nrow(d)
pw <- function(v) c(sqrt(1 - rho^2) * v[1], v[-1] - rho * v[-n])
f <- lm.fit(apply(X, 2, pw), pw(d$y))
sse <- sum(f$residuals^2)
cat("LLF", format(-(n / 2) * (1 + log(2 * pi)) - (n / 2) * log(sse / n) + 0.5 * log(1 - rho^2) -
                  0.5 * sum(log(d$Volume)), digits = 10), "\n")  # -72.60156231
print(signif(c(10 * f$coefficients[1], f$coefficients), 8))  # 0.79894845 0.07989485 -8.0201945
