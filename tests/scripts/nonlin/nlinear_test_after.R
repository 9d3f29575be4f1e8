# Reference values of nlinear_test_after.vka: Wald tests after the Misra1a fit.
# Run: Rscript nlinear_test_after.R
options(digits = 10)
d <- data.frame(y = c(10.07,14.73,17.94,23.93,29.61,35.18,40.02,44.82,50.76,55.05,61.01,66.40,75.47,81.78),
                x = c(77.6,114.9,141.1,190.8,239.9,289.0,332.8,378.4,434.8,477.3,536.8,593.1,689.1,760.0))
m <- nls(y ~ B1 * (1 - exp(-B2 * x)), data = d, start = list(B1 = 500, B2 = 1e-4))
b <- coef(m); V <- vcov(m) * 12 / 14
t1 <- (b[1] - 240) / sqrt(V[1, 1]); cat("t", t1, "\n")
R <- rbind(c(1, 0), c(0, 1000)); r <- R %*% b - c(240, 0.55)
cat("Wald", t(r) %*% solve(R %*% V %*% t(R)) %*% r, "\n")
# a nonlinear restriction: B1*B2 = 0.13, gradient (B2, B1)
g <- c(b[2], b[1]); v <- b[1] * b[2] - 0.13
cat("nonlinear", v, sqrt(t(g) %*% V %*% g), v / sqrt(t(g) %*% V %*% g), "\n")
# PCOR: the correlation of the two coefficients; STDERR2=: the standard errors
cat("correlation", cov2cor(V)[1, 2], " standard errors", sqrt(diag(V)), "\n")
