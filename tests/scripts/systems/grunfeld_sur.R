# Reference values of grunfeld_sur.vka (r-cran-systemfit): seemingly
# unrelated regressions of General Electric and Westinghouse investment
# (Greene's Grunfeld data), one step from the OLS residual covariance.
suppressMessages(library(systemfit))
data("GrunfeldGreene")
g <- GrunfeldGreene
d <- data.frame(ige = g$invest[g$firm == "General Electric"],
                vge = g$value[g$firm == "General Electric"],
                kge = g$capital[g$firm == "General Electric"],
                iwh = g$invest[g$firm == "Westinghouse"],
                vwh = g$value[g$firm == "Westinghouse"],
                kwh = g$capital[g$firm == "Westinghouse"])
f <- systemfit(list(GE = ige ~ vge + kge, WH = iwh ~ vwh + kwh), "SUR", data = d,
               methodResidCov = "noDfCor")
options(digits = 7)
print(coef(summary(f))[, 1:2])
print(f$residCovEst)   # Sigma of the OLS residuals (divisor N)
print(f$residCov)      # Sigma of the SUR residuals
S <- f$residCov; N <- 20; M <- 2
print(-N / 2 * M * (log(2 * pi) + 1) - N / 2 * log(det(S)))   # log likelihood
S0 <- f$residCovEst
print(N * S0[1, 2]^2 / (S0[1, 1] * S0[2, 2]))                    # Breusch-Pagan LM
print(N * (sum(log(diag(S0))) - log(det(S))))                    # likelihood ratio
