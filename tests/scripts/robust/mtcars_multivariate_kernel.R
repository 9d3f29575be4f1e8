# Reference values of mtcars_multivariate_kernel.vka: kernel regression of
# mpg on weight and horsepower (R's mtcars) and the kernel density of the
# two, with the multivariate normal kernel: the centred data are turned by
# the inverse Cholesky factor of their covariance (divisor n) and divided by
# the default bandwidth h = (4 / (5 n))^(1/6). The slopes are checked
# against numerical derivatives of the estimate.
X <- cbind(mtcars$wt, mtcars$hp); y <- mtcars$mpg; n <- nrow(X); q <- 2
Xc <- scale(X, scale = FALSE); S <- crossprod(Xc) / n
h <- (4 / ((2 * q + 1) * n))^(1 / (q + 4))
Tm <- solve(chol(S)); Z <- Xc %*% Tm / h
K <- matrix(0, n, n); for (i in 1:n) K[i, ] <- exp(-colSums((Z[i, ] - t(Z))^2) / 2)
m <- drop(K %*% y) / rowSums(K)
f <- function(x0) { z0 <- drop((x0 - colMeans(X)) %*% Tm / h); k <- exp(-colSums((z0 - t(Z))^2) / 2); sum(k * y) / sum(k) }
e <- 1e-4
sl <- t(sapply(1:4, function(i) c((f(X[i, ] + c(e, 0)) - f(X[i, ] - c(e, 0))) / (2 * e), (f(X[i, ] + c(0, e)) - f(X[i, ] - c(0, e))) / (2 * e))))
cat("h", format(h, digits = 7), "fit:", format(m[1:4], digits = 7), "\n")
cat("slopes (numerical):", format(t(sl), digits = 6), "\n")
dens <- rowSums(K) / n * (1 / (2 * pi * h^2)) / sqrt(det(S))
cat("density:", format(dens[1:4], digits = 7), "\n")
L <- K / rowSums(K); ee <- y - m; df <- sum((diag(n) - L)^2)
cat("SSE", format(sum(ee^2), digits = 7), "K1", format(n - df, digits = 7), "\n")
# h 0.5407419 fit: 22.63305 21.19717 24.71410 19.94341
# slopes (numerical): -5.8580987 -0.0209701 -5.1054957 -0.0193867 -5.4781087 -0.0215452 -2.1553948 -0.0291438
# density: 0.002958671 0.003235217 0.002850207 0.003054577
# SSE 154.9917 K1 10.22339
