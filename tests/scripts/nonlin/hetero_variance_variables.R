# References of hetero_variance_variables.vka: variance variables given in
# parentheses, weights, GARCH with a variance regressor and the DEPVAR
# information matrix; direct maximisation, standard errors from the
# information matrix. Run from this folder: Rscript hetero_variance_variables.R
library(numDeriv)
# cars.txt is R's cars data: write.table(cars, "cars.txt", row.names = FALSE, col.names = FALSE)
lt <- function(o) -(0.5 * (log(o$h) + o$e^2 / o$h) + 0.9189385332046739)
fitg <- function(label, start, f, w = 1) {
  nll <- function(P) { o <- f(P); if (any(!is.finite(o$h)) || any(o$h < 1e-16)) return(1e300); -sum(w * lt(o)) }
  o <- optim(start, nll, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 20000))
  o <- optim(o$par, nll, method = "BFGS", gr = function(P) grad(nll, P), control = list(reltol = 1e-15, maxit = 2000))
  P <- o$par; h <- as.vector(f(P)$h); w <- rep(w, length.out = length(h))
  Je <- jacobian(function(P) f(P)$e, P); Jh <- jacobian(function(P) f(P)$h, P)
  IM <- crossprod(sqrt(w) * Jh / (sqrt(2) * h)) + crossprod(sqrt(w) * Je / sqrt(h))
  cat(label, "LLF", format(-o$value, digits = 12), "\n")
  print(cbind(coef = P, se_im = sqrt(diag(solve(IM)))), digits = 8)
  if (label == "depvar") { cat("information matrix\n"); print(IM, digits = 6)
    G <- jacobian(function(P) lt(f(P)), start); cat("outer product at the start\n"); print(crossprod(G), digits = 6) }
}
# cars: dist on speed; variance variables given in parentheses.
X <- cbind(speed = cars$speed, 1); y <- cars$dist; n <- nrow(X)
Z2 <- cbind(cars$speed^2, 1)
b <- coef(lm(y ~ cars$speed))[2:1]; s2 <- mean(residuals(lm(y ~ cars$speed))^2)
fitg("varlin speed^2", c(b, 0, s2), function(P) list(e = y - X %*% P[1:2], h = Z2 %*% P[3:4]))
fitg("mult speed", c(b, 0, log(s2)), function(P) list(e = y - X %*% P[1:2], h = exp(X %*% P[3:4])))
# Weights 1, 2, 3 by speed mod 3; NORMALIZ scales them to sum n.
w <- cars$speed %% 3 + 1; cat("sum w", sum(w), "\n")
fv <- function(P) list(e = y - X %*% P[1:2], h = X %*% P[3:4])
fitg("varlin weighted normalized", c(b, 0, s2), fv, w * n / sum(w))
fitg("varlin weighted raw", c(b, 0, s2), fv, w)
# Bollerslev-Ghysels: GARCH(1,1) with the skipped-day dummy in the variance.
d <- read.table("bg_returns.txt"); yb <- d[[1]]; xb <- d[[2]]
J <- mean((yb - mean(yb))^2); N <- length(yb)
fb <- function(P) { e <- yb - P[1]; h <- numeric(N)
  for (t in 1:N) h[t] <- P[2] + P[3] * (if (t > 1) e[t - 1]^2 else J) + P[4] * (if (t > 1) h[t - 1] else J) + P[5] * xb[t]
  list(e = e, h = h) }
fitg("garch11 dayskip", c(mean(yb), 0.01, 0.15, 0.8, 0), fb)
# DEPVAR of the clotting times of lot 1 on log(u): the information matrix.
u <- c(5,10,15,20,30,40,60,80,100); yc <- c(118,58,42,35,27,25,21,19,18)
Xc <- cbind(log(u), 1)
b <- coef(lm(yc ~ log(u)))[2:1]
fitg("depvar", c(b, sqrt(sum(residuals(lm(yc ~ log(u)))^2) / sum(yc^2))),
     function(P) { m <- Xc %*% P[1:2]; list(e = yc - m, h = (P[3] * m)^2) })
# LOGLIN: VARLIN of log(dist) on speed, the likelihood that of dist.
ly <- log(cars$dist)
b <- coef(lm(ly ~ cars$speed))[2:1]; s2 <- mean(residuals(lm(ly ~ cars$speed))^2)
fitg("varlin log dist", c(b, 0, s2), function(P) list(e = ly - X %*% P[1:2], h = X %*% P[3:4]))
cat("sum log dist", format(sum(ly), digits = 12), "\n")
