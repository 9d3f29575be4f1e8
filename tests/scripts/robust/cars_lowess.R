# Reference values of cars_lowess.vka: R's cars data (speed, stopping
# distance of 50 cars, sorted by speed), smoothed by lowess with f = .5 and
# delta = 0. With 3 robustness iterations the fit is lowess(..., iter = 3);
# without them the fit is linear in y, so column j of the smoother matrix is
# lowess applied to the j-th unit vector, and the diagnostics follow from it.
x <- cars$speed; y <- cars$dist; n <- length(y)
l3 <- lowess(x, y, f = .5, iter = 3, delta = 0)
cat("iter=3 fit:", format(l3$y, digits = 7), "\n")
l0 <- lowess(x, y, f = .5, iter = 0, delta = 0)
cat("iter=0 fit:", format(l0$y, digits = 7), "\n")
L <- sapply(1:n, function(j) lowess(x, diag(n)[, j], f = .5, iter = 0, delta = 0)$y)
e <- y - l0$y; IL <- diag(n) - L
df <- sum(IL^2); k1 <- n - df; sse <- sum(e^2); sig2 <- sse / df
R <- crossprod(IL)
cat("hat:", format(diag(L), digits = 7), "\n")
cat("SSE", format(sse, digits = 7), "SIG2", format(sig2, digits = 7),
    "K1", format(k1, digits = 7), "K2", format(sum(L^2), digits = 7),
    "K3", format(sum(diag(L)), digits = 7),
    "CV", format(mean((e / (1 - diag(L)))^2), digits = 7),
    "DF1", format(df^2 / sum(R^2), digits = 7), "\n")
cat("FCSE:", format(sqrt(sig2 * rowSums(L^2)), digits = 7), "\n")
# Robustness weights of the last pass: bisquare weights of the residuals of
# the fit with 2 iterations, scaled by six times their median absolute value.
r <- y - lowess(x, y, f = .5, iter = 2, delta = 0)$y
cmad <- 6 * median(abs(r)); u <- abs(r) / cmad
rw <- ifelse(u <= .001, 1, ifelse(u <= .999, (1 - u^2)^2, 0))
cat("weights:", format(rw, digits = 7), "\n")
# Printed by this file (first values; the script's listing holds all 50):
# iter=3 fit: 5.54870 5.54870 13.21484 13.21484 15.74905 ... 85.66240
# iter=0 fit: 5.312696 5.312696 13.178317 ... 90.728311
# hat: 0.35343278 0.35343278 0.12878037 ... 0.22558082
# SSE 10421.19 SIG2 233.1143 K1 5.295811 K2 4.139684 K3 4.717748 CV 250.1521 DF1 44.9053
# FCSE: 8.711634 8.711634 5.202087 ... 7.027438
# weights: 0.98859965 0.98173212 0.92352040 ... 0.99848009
