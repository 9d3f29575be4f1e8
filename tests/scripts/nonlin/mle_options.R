# References of mle_options.vka: the clotting times of lot 1 (McCullagh and
# Nelder, R ?glm). Run: Rscript mle_options.R
u <- c(5,10,15,20,30,40,60,80,100)
y <- c(118,58,42,35,27,25,21,19,18)
X <- cbind(log(u), 1)
nll_gamma <- function(p) { h <- X %*% p[1:2]; c <- p[3]
  -sum(dgamma(y, shape = c, rate = c / h, log = TRUE)) }
o <- optim(c(coef(lm(y ~ log(u)))[2:1], 1), nll_gamma, method = "BFGS",
           control = list(reltol = 1e-15, maxit = 1000))
o <- optim(o$par, nll_gamma, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 5000))
o <- optim(o$par, nll_gamma, method = "BFGS", control = list(reltol = 1e-15, maxit = 1000))
# OPGCOV: the inverse of the sum of the outer products of the
# per-observation scores (analytic: d/dh = c (y/h - 1)/h, d/dc = ln(c y/h)
# + 1 - y/h - digamma(c)).
p <- o$par; h <- drop(X %*% p[1:2]); c <- p[3]
S <- cbind(X * (c * (y / h - 1) / h), log(c * y / h) + 1 - y / h - digamma(c))
cat("GAMMA LLF", format(-o$value, digits = 12), "\n")
print(cbind(coef = p, opg_se = sqrt(diag(solve(crossprod(S))))), digits = 8)
# DEVIATIO: EWEIBULL of log(y) - mean on log(u) - mean, no constant.
ly <- log(y) - mean(log(y)); lu <- log(u) - mean(log(u))
nll_ew <- function(p) { s <- p[2]; if (s <= 0) return(1e300); z <- (ly - lu * p[1]) / s
  -sum(-log(s) + z - exp(z)) }
o <- optim(c(coef(lm(ly ~ lu - 1)), 1), nll_ew, method = "BFGS", control = list(reltol = 1e-15, maxit = 1000))
o <- optim(o$par, nll_ew, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 5000))
o <- optim(o$par, nll_ew, method = "BFGS", control = list(reltol = 1e-15, maxit = 1000))
cat("DEVIATIO EWEIBULL LLF", format(-o$value, digits = 12), "\n")
print(cbind(coef = o$par, se = sqrt(diag(solve(optimHess(o$par, nll_ew))))), digits = 8)
cat("means", mean(log(u)), mean(log(y)), "sum log y", sum(log(y)), "\n")
# OPGLM: the LM tests of the EXP fit against WEIBULL and GAMMA with the
# outer product of the per-observation scores of the wider likelihood
# (central differences) in place of its second derivatives.
ll_weib <- function(p) { h <- drop(X %*% p[1:2]); c <- p[3]
  dweibull(y, shape = c, scale = h / gamma(1 + 1/c), log = TRUE) }
ll_gamma <- function(p) { h <- drop(X %*% p[1:2]); c <- p[3]
  dgamma(y, shape = c, rate = c / h, log = TRUE) }
nll_exp <- function(p) -sum(dexp(y, rate = 1 / (X %*% p), log = TRUE))
bexp <- optim(c(coef(lm(y ~ log(u)))[2:1]), nll_exp, method = "BFGS",
              control = list(reltol = 1e-15, maxit = 1000))$par
for (f in list(ll_weib, ll_gamma)) {
  p <- c(bexp, 1)
  S <- sapply(1:3, function(i) { h <- 1e-6 * max(1, abs(p[i])); e <- replace(numeric(3), i, h)
    (f(p + e) - f(p - e)) / (2 * h) })
  g <- colSums(S); lm <- drop(t(g) %*% solve(crossprod(S), g))
  cat("OPG LM", format(lm, digits = 8), "p", format(pchisq(lm, 1, lower.tail = FALSE), digits = 6), "\n")
}
