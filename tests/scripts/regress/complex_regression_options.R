# Reference values of complex_regression_options.vka, computed once:
#   Rscript tests/scripts/regress/complex_regression_options.R
# The complex regression in its real form: rows (Re x, -Im x | Re y) over
# rows (Im x, Re x | Im y), the constant the pair (1, 0).
d <- read.table(text="
 3.2  1.1 1.0  0.3 0.4 -0.1
 4.1 -0.4 1.5 -0.2 0.9  0.2
 2.7  2.3 0.7  0.9 0.2  0.4
 5.6  0.8 2.2  0.1 0.6 -0.3
 4.9 -1.2 1.9 -0.6 1.1  0.1
 6.3  1.9 2.8  0.5 0.3  0.6
 5.1  0.3 2.0  0.0 0.8 -0.2
 7.4  2.6 3.1  0.8 0.5  0.3")
names(d) <- c("YR","YI","XR","XI","ZR","ZI")
n <- nrow(d)
X <- rbind(cbind(d$XR, -d$XI, 1, 0), cbind(d$XI, d$XR, 0, 1))
y <- c(d$YR, d$YI)
options(digits = 12)
# Weights W = 0.5 + 0.25 XR on both rows of an observation, normalised to mean 1.
w0 <- 0.5 + 0.25 * d$XR
w <- rep(w0, 2); w <- w / mean(w)
f <- lm(y ~ X - 1, weights = w)
cat("WLS b", coef(f), "\n")
cat("WLS se", sqrt(diag(vcov(f))), "SSE", sum(w * resid(f)^2), "\n")
# HC0 and Newey-West (lag 1, Bartlett 1/2) with the two rows of an
# observation summed into one score.
f <- lm(y ~ X - 1); e <- resid(f); B <- solve(crossprod(X))
G <- X * e; S <- G[1:n, ] + G[(n + 1):(2 * n), ]
hc <- B %*% crossprod(S) %*% B
cat("HC0 se", sqrt(diag(hc)), "\n")
G1 <- t(S[2:n, ]) %*% S[1:(n - 1), ]
nw <- B %*% (crossprod(S) + 0.5 * (G1 + t(G1))) %*% B
cat("NW1 se", sqrt(diag(nw)), "\n")
# REALIMAG: real and imaginary parts of X as separate coefficients.
XR <- rbind(cbind(d$XR, 0, 1, 0), cbind(0, d$XI, 0, 1))
f <- lm(y ~ XR - 1); e <- resid(f); B <- solve(crossprod(XR))
G <- XR * e; S <- G[1:n, ] + G[(n + 1):(2 * n), ]
cat("REALIMAG b", coef(f), "HC0 se", sqrt(diag(B %*% crossprod(S) %*% B)), "\n")
# RESTRICT XI = 0: the imaginary part of the coefficient of X is 0.
Xr <- X[, -2]; f <- lm(y ~ Xr - 1)
cat("restricted b", coef(f), "se", sqrt(diag(vcov(f))), "SSE", sum(resid(f)^2), "\n")
# INCOEFFI = (2, 0.1, 1, 0.2): the covariance of the given coefficients,
# sigma^2 (X'X)^-1 with sigma^2 from their residuals over 12 DF.
bi <- c(2, 0.1, 1, 0.2); ei <- y - X %*% bi; s2 <- sum(ei^2) / 12
cat("INCOEFFI SSE", sum(ei^2), "se", sqrt(diag(s2 * solve(crossprod(X)))), "\n")
