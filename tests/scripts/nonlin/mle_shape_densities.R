# References of mle_shape_densities.vka: the generalised gamma (GG) and the
# Weibull with an observation-varying shape (WEIBOT) of the tree volumes
# (R ?trees) on girth; the gamma with a varying shape (GAMBOT) and the
# generalised gamma with both shapes varying (GGBOTH) of mtcars' mpg on wt.
# Direct maximisation of the same log-likelihoods; the index of each shape
# runs over the same regressors as the mean. Run: Rscript mle_shape_densities.R
est <- function(f, b0, name) {
  o <- optim(b0, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))
  for (i in 1:3) o <- optim(o$par, f, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 20000))
  o <- optim(o$par, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))
  V <- solve(optimHess(o$par, f))
  cat(name, "LLF", format(-o$value, digits = 12), "\n")
  print(cbind(coef = o$par, se = sqrt(diag(V))), digits = 8)
  invisible(list(b = o$par, V = V))
}
big <- 1e300
y <- trees$Volume; X <- cbind(trees$Girth, 1); bl <- coef(lm(y ~ X - 1))
nll_gg <- function(p) { h <- X %*% p[1:2]; k <- p[3]; q <- p[4]
  if (any(h <= 0) || k <= 0 || q <= 0) return(big)
  D <- lgamma(k + 1/q) - lgamma(k); u <- log(y / h) + D
  -sum(log(q) - lgamma(k) + k * q * u - log(y) - exp(q * u)) }
r <- est(nll_gg, c(bl, 1, 1), "GG")
# Wald tests of WEIBULL (k = 1), GAMMA (p = 1) and HALFNORM (k = 0.5, p = 2).
cat("Wald WEIBULL", (r$b[3] - 1)^2 / r$V[3, 3], "GAMMA", (r$b[4] - 1)^2 / r$V[4, 4],
    "HALFNORM", drop(t(r$b[3:4] - c(0.5, 2)) %*% solve(r$V[3:4, 3:4], r$b[3:4] - c(0.5, 2))), "\n")
nll_weibot <- function(p) { h <- X %*% p[1:2]; c <- X %*% p[3:4]
  if (any(h <= 0) || any(c <= 0)) return(big)
  -sum(dweibull(y, shape = c, scale = h, log = TRUE)) }
est(nll_weibot, c(bl, 0, 1), "WEIBOT")
y <- mtcars$mpg; X <- cbind(mtcars$wt, 1); bl <- coef(lm(y ~ X - 1))
nll_gambot <- function(p) { h <- X %*% p[1:2]; c <- X %*% p[3:4]
  if (any(h <= 0) || any(c <= 0)) return(big)
  -sum(dgamma(y, shape = c, scale = h, log = TRUE)) }
est(nll_gambot, c(bl, 0, 1), "GAMBOT")
nll_ggboth <- function(p) { h <- X %*% p[1:2]; c <- X %*% p[3:4]; q <- X %*% p[5:6]
  kap <- (c + q - 1) / q
  if (any(h <= 0) || any(q <= 0) || any(kap <= 0)) return(big)
  -sum(log(q / h) + (c + q - 2) * log(y / h) - (y / h)^q - lgamma(kap)) }
est(nll_ggboth, c(bl, 0, 1, 0, 1), "GGBOTH")
