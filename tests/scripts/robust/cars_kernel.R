# Reference values of cars_kernel.vka: Nadaraya-Watson regression of
# stopping distance on speed (R's cars data) with the normal kernel at the
# default bandwidth h = (4 / (3 n))^(1/5) sd (divisor n), at every data point;
# its smoother matrix L = K / rowSums(K) gives the hat diagonal and the
# equivalent numbers of parameters, and the slope is the derivative of the
# estimate in x (checked against a numerical derivative). ksmooth's normal
# kernel (quartiles at +-0.25 bandwidth) is cut off in its tails, so it
# differs from the exact sums in the fourth digit.
x <- cars$speed; y <- cars$dist; n <- length(y)
sdn <- sqrt(mean((x - mean(x))^2)); h <- (4 / (3 * n))^(1/5) * sdn
k <- ksmooth(x, y, "normal", bandwidth = h / (0.25 / qnorm(.75)), x.points = x)
Kmat <- outer(x, x, function(a, b) dnorm((a - b) / h))
L <- Kmat / rowSums(Kmat); m <- drop(L %*% y)
cat("ksmooth:", format(k$y[1:6], digits = 7), "\n")
cat("direct: ", format(m[1:6], digits = 7), "\n")
# slope: derivative of sum K y / sum K in x_i
U <- outer(x, x, "-") / h
A <- rowSums(Kmat * U * rep(y, each = n)); B <- rowSums(Kmat * U); S <- rowSums(Kmat)
slope <- -((A - m * B) / (S * h))
num <- sapply(1:6, function(i) { e <- 1e-5; f <- function(x0) sum(dnorm((x0 - x) / h) * y) / sum(dnorm((x0 - x) / h)); (f(x[i] + e) - f(x[i] - e)) / (2 * e) })
cat("slope:", format(slope[1:6], digits = 7), " numeric:", format(num, digits = 7), "\n")
e <- y - m; IL <- diag(n) - L; df <- sum(IL^2)
cat("hat:", format(diag(L)[1:6], digits = 7), "\n")
cat("SSE", format(sum(e^2), digits = 7), "SIG2", format(sum(e^2) / df, digits = 7), "K1", format(n - df, digits = 7),
    "K2", format(sum(L^2), digits = 7), "K3", format(sum(diag(L)), digits = 7), "CV", format(mean((e / (1 - diag(L)))^2), digits = 7), "\n")
# ksmooth: 10.20323 10.20323 17.25573 17.25573 20.04447 22.86150
# direct:  10.20503 10.20503 17.25797 17.25797 20.04545 22.86246
# slope: 1.722507 1.722507 2.751991 2.751991 2.809431 2.822275  numeric: (the same)
# hat: 0.27115014 0.27115014 0.13076715 0.13076715 0.10418121 0.08413919
# SSE 11178.89 SIG2 247.5651 K1 4.844637 K2 2.757188 K3 3.800912 CV 260.1058
# The Epanechnikov kernel with SMOOTH=.5 (bandwidth .5 sd):
b <- .5 * sdn
Ke <- 1 - outer(x, x, "-")^2 / b^2; Ke[Ke < 0] <- 0; Le <- Ke / rowSums(Ke)
ee <- y - drop(Le %*% y); dfe <- sum((diag(n) - Le)^2)
cat("EPAN: SSE", format(sum(ee^2), digits = 7), "SIG2", format(sum(ee^2) / dfe, digits = 7),
    "K1", format(n - dfe, digits = 7), "K2", format(sum(Le^2), digits = 7), "K3", format(sum(diag(Le)), digits = 7),
    "CV", format(mean((ee / (1 - diag(Le)))^2), digits = 7), "\n")
# EPAN: SSE 10043.7 SIG2 236.9095 K1 7.605336 K2 5.59584 K3 6.600588 CV 257.4228
# Boundary modification, BRHO=.44 (used as rho = .4 with gamma 1.067501 for
# the normal kernel): at points 2.5 bandwidths or more from the mean the
# estimate m1 is combined with the one at scale 2 - rho, m1 + gamma (m1 - m2).
z <- (x - mean(x)) / h
nw <- function(s) { K <- dnorm(outer(z, z, "-") / s); drop(K %*% y) / rowSums(K) }
rho <- .4; g <- 1.067501
m1 <- nw(1); m2 <- nw(2 - rho); near <- abs(z) >= 2.5
mb <- ifelse(near, m1 + g * (m1 - m2), m1)
cat("BRHO: near", sum(near), "fit", format(mb[c(1:3, 48:50)], digits = 7), "SSE", format(sum((y - mb)^2), digits = 7), "\n")
# BRHO: near 13 fit 3.315958 3.315958 11.474167 85.966264 85.966264 91.825527 SSE 10297.18
# Local error standard deviations (SIGMA=) sqrt(sum_j L_ij e_j^2) and the
# standard errors of the fit (FCSE=) sigma_i sqrt(R(K) / c) sqrt(1 / S_i),
# S_i the sum of the unnormalised kernel weights exp(-u^2/2) of point i.
Ku <- exp(-outer(x, x, "-")^2 / (2 * h^2)); Su <- rowSums(Ku); Lu <- Ku / Su
eu <- y - drop(Lu %*% y)
sig <- sqrt(drop(Lu %*% eu^2))
fc <- sig * sqrt(1 / (2 * sqrt(pi))) / sqrt(1 / sqrt(2 * pi)) * sqrt(1 / Su)
cat("sigma:", format(sig[1:4], digits = 7), "fcse:", format(fc[1:4], digits = 7), "\n")
# sigma: 7.543918 7.543918 8.967125 8.967125 fcse: 3.303272 3.303272 2.726748 2.726748
