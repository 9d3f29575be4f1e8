# References of mle_location_lm.vka. Direct maximisation in R of the same
# log-likelihoods; LM statistics g' H^-1 g with the score (central
# differences) and optimHess (steps relative to the parameters) of the wider likelihood at the restricted
# estimates, chi-square with as many degrees of freedom as parameters fixed.
# Run: Rscript mle_location_lm.R
est <- function(f, b0, name) {
  o <- optim(b0, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))
  for (i in 1:3) o <- optim(o$par, f, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 20000))
  o <- optim(o$par, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))
  cat(name, "LLF", format(-o$value, digits = 12), "\n")
  print(cbind(coef = o$par, se = sqrt(diag(solve(optimHess(o$par, f))))), digits = 8)
  invisible(o$par)
}
# Steps relative to the parameters' sizes (GAMMA's shape is about 56 here).
grad <- function(f, p) sapply(seq_along(p), function(i) {
  h <- 1e-6 * max(1, abs(p[i])); e <- replace(numeric(length(p)), i, h)
  (f(p + e) - f(p - e)) / (2 * h) })
lm_test <- function(f, p, df, name) { g <- grad(f, p)
  H <- optimHess(p, f, control = list(ndeps = 1e-4 * pmax(1, abs(p))))
  lm <- drop(t(g) %*% solve(H, g))
  cat("LM", name, format(lm, digits = 8), "p", format(pchisq(lm, df, lower.tail = FALSE), digits = 6), "\n") }
big <- 1e300
# EDGE: stopping distances (R ?cars) on speed.
y <- cars$dist; X <- cbind(cars$speed, 1); bl <- coef(lm(y ~ X - 1))
nll_edge <- function(p) { s <- p[3]; k3 <- p[4]; k4 <- p[5]; if (s <= 0) return(big)
  z <- (y - X %*% p[1:2]) / s
  E <- 1 + k3 * (z^3 - 3*z) / 6 + k4 * (z^4 - 6*z^2 + 3) / 24 + k3^2 * (z^6 - 15*z^4 + 45*z^2 - 15) / 72
  if (any(E <= 0)) return(big)
  -sum(-log(sqrt(2*pi) * s) - z^2/2 + log(E)) }
est(nll_edge, c(bl, 22.83, 0, 0), "EDGE")
# EGG and its LM tests: log distance on log speed.
y <- log(cars$dist); X <- cbind(log(cars$speed), 1); bl <- coef(lm(y ~ X - 1))
nll_egg <- function(p) { k <- p[3]; s <- p[4]; if (k <= 0 || s <= 0) return(big)
  z <- (y - X %*% p[1:2]) / s; -sum(-log(s) - lgamma(k) + k * z - exp(z)) }
est(nll_egg, c(bl, 1, 1), "EGG")
nll_ew <- function(p) nll_egg(c(p[1:2], 1, p[3]))
b <- est(nll_ew, c(bl, 1), "EWEIBULL"); lm_test(nll_egg, c(b[1:2], 1, b[3]), 1, "EWEIBULL-EGG")
nll_eg <- function(p) nll_egg(c(p[1:3], 1))
b <- est(nll_eg, c(bl, 1), "EGAMMA"); lm_test(nll_egg, c(b[1:3], 1), 1, "EGAMMA-EGG")
# STABLE: log volume on log girth of the trees (R ?trees).
y <- log(trees$Volume); X <- cbind(log(trees$Girth), 1); bl <- coef(lm(y ~ X - 1))
nll_stable <- function(p) { z <- complex(real = p[3], imaginary = p[4]); t <- seq_along(y)
  e <- y - X %*% p[1:2] - 2 * Re(z^t); S <- sum(e^2); W <- length(y)
  W/2 * (1 + log(2*pi)) + W/2 * log(S/W) }
est(nll_stable, c(bl, 0.6, 1), "STABLE")
# WEIBULL, GAMMA and HALFNORM tested against GG: the tree volumes on girth.
y <- trees$Volume; X <- cbind(trees$Girth, 1); bl <- coef(lm(y ~ X - 1))
nll_gg <- function(p) { h <- X %*% p[1:2]; k <- p[3]; q <- p[4]
  if (any(h <= 0) || k <= 0 || q <= 0) return(big)
  D <- lgamma(k + 1/q) - lgamma(k); u <- log(y / h) + D
  -sum(log(q) - lgamma(k) + k * q * u - log(y) - exp(q * u)) }
b <- est(function(p) nll_gg(c(p[1:2], 1, p[3])), c(bl, 1), "WEIBULL")
lm_test(nll_gg, c(b[1:2], 1, b[3]), 1, "WEIBULL-GG")
b <- est(function(p) nll_gg(c(p[1:3], 1)), c(bl, 1), "GAMMA")
lm_test(nll_gg, c(b[1:3], 1), 1, "GAMMA-GG")
b <- est(function(p) nll_gg(c(p[1:2], 0.5, 2)), bl, "HALFNORM")
lm_test(nll_gg, c(b[1:2], 0.5, 2), 2, "HALFNORM-GG")
