# Reference values of klein_model_one.vka (r-cran-systemfit).
library(systemfit)
data("KleinI")
eqC <- consump ~ corpProf + corpProfLag + wages
eqI <- invest ~ corpProf + corpProfLag + capitalLag
eqW <- privWage ~ gnp + gnpLag + trend
inst <- ~ govExp + taxes + govWage + trend + capitalLag + corpProfLag + gnpLag
sys <- list(Consumption = eqC, Investment = eqI, PrivateWages = eqW)
f2 <- systemfit(sys, "2SLS", inst = inst, data = KleinI, methodResidCov = "noDfCor")
f3 <- systemfit(sys, "3SLS", inst = inst, data = KleinI, methodResidCov = "noDfCor")
options(digits = 6)
print(coef(summary(f2))[, 1:2])
print(coef(summary(f3))[, 1:2])
print(f3$residCov)            # Sigma of the final 3SLS residuals, divisor N
print(f3$residCovEst)         # Sigma of the 2SLS residuals that weights 3SLS
print(log(det(f3$residCovEst)))
# INSTRUME prints the degrees-of-freedom covariance: sigma^2 = SSE/(N - K).
f2d <- systemfit(sys, "2SLS", inst = inst, data = KleinI, methodResidCov = "geomean")
print(coef(summary(f2d))[9:12, 1:2])
# Iterated 3SLS to convergence.
f3i <- systemfit(sys, "3SLS", inst = inst, data = KleinI, methodResidCov = "noDfCor",
                 maxiter = 500, tol = 1e-12)
print(coef(summary(f3i))[, 1:2])
# 2SLS of the consumption equation with AR(1) errors: the passes over the
# columns transformed with rho (the first row scaled by sqrt(1 - rho^2)),
# rho from the residuals of the untransformed data.
d <- KleinI[-1, ]
X <- cbind(d$corpProf, d$corpProfLag, d$wages, 1); y <- d$consump
W <- cbind(1, d$govExp, d$taxes, d$govWage, d$trend, d$capitalLag, d$corpProfLag, d$gnpLag)
tr <- function(v, r) c(v[1] * sqrt(abs(1 - r^2)), v[-1] - r * v[-length(v)])
rho <- 0; iter <- 19; pass <- 0
repeat {
  Xt <- if (rho != 0 || pass > 0) apply(X, 2, tr, r = rho) else X
  yt <- if (rho != 0 || pass > 0) tr(y, rho) else y
  P <- W %*% solve(crossprod(W), t(W)); A <- t(Xt) %*% P %*% Xt
  b <- solve(A, t(Xt) %*% P %*% yt); pass <- pass + 1
  e <- yt - Xt %*% b; sse <- sum(e^2); cat(pass, rho, sse, "\n")
  if (pass >= iter) break
  u <- y - X %*% b; n <- length(u)
  new <- sum(u[-1] * u[-n]) / (sum(u^2) - u[n]^2)
  if (abs(new - rho) < 0.001) iter <- pass + 1
  rho <- new
}
print(b, digits = 7)
print(sqrt(diag(solve(A)) * sse / (n - 4)), digits = 6)
# 3SLS under the restriction that the wage coefficient of consumption
# exceeds the gnp coefficient of private wages by 0.4.
eqs <- list(C = eqC, I = eqI, W = eqW)
f3r <- systemfit(eqs, "3SLS", inst = inst, data = KleinI, methodResidCov = "noDfCor",
                 restrict.matrix = "C_wages - W_gnp = 0.4")
print(coef(summary(f3r))[, 1:2])
