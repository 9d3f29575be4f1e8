# Reference values of fcast_nonlinear.vka: FCAST after NLINEAR, the
# Michaelis-Menten model of R's Puromycin (treated) fitted on the first ten
# observations and predicted over all twelve (nls stops at its own
# tolerance: the estimates agree with the engine's to about six digits).
d <- subset(Puromycin, state == "treated")
m <- nls(rate ~ Vm * conc / (K + conc), data = d[1:10, ], start = list(Vm = 200, K = 0.1))
print(coef(m), digits = 10)
print(predict(m, newdata = d), digits = 10)
# Forecast standard errors by the delta method with the covariance
# sigma^2 (J'J)^-1, sigma^2 = SSE/N: sqrt(g' V g + sigma^2).
g <- attr(numericDeriv(quote(Vm * conc / (K + conc)), c("Vm", "K"),
                       list2env(c(as.list(coef(m)), list(conc = d$conc)))), "gradient")
s2 <- sum(resid(m)^2) / 10
V <- vcov(m) * 8 / 10
print(sqrt(rowSums((g %*% V) * g) + s2), digits = 8)
