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
