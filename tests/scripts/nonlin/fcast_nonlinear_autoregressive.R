# Reference values of fcast_nonlinear_autoregressive.vka: the BLUP forecasts
# of NLINEAR's first-order autoregressive model of ar_errors.txt at the
# estimate of nlinear_autoregressive.R, by hand: f + RHO e(t-1) within the
# estimation range (ESTEND=60), f + RHO**(t-60) e(60) after it.
# Run: Rscript fcast_nonlinear_autoregressive.R
options(digits = 10)
g <- read.table("ar_errors.txt", col.names = c("Y", "X", "W", "Z"))
A <- 9.9143603414; G <- 0.2170600367; rho <- 0.6122262508
f <- A * (1 - exp(-G * g$X)); e <- g$Y - f
p <- sapply(55:65, function(t) if (t == 55) f[t] else if (t <= 60) f[t] + rho * e[t - 1]
            else f[t] + rho^(t - 60) * e[60])
cat("BLUP 55-65:", p, "\n")
cat("without BLUP 55-57:", f[55:57], "\n")
