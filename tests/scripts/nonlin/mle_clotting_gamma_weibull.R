# References of mle_clotting_gamma_weibull.vka: the clotting times of
# McCullagh and Nelder (R ?glm), lot 1, mean b0 + b1 log(u).
u <- c(5,10,15,20,30,40,60,80,100)
y <- c(118,58,42,35,27,25,21,19,18)
X <- cbind(1, log(u))
nll_gamma <- function(p) { h <- X %*% p[1:2]; c <- p[3]
  -sum(dgamma(y, shape = c, rate = c / h, log = TRUE)) }
nll_weib <- function(p) { h <- X %*% p[1:2]; c <- p[3]
  -sum(dweibull(y, shape = c, scale = h / gamma(1 + 1/c), log = TRUE)) }
b0 <- c(coef(lm(y ~ log(u))), 1)
for (f in list(nll_gamma, nll_weib)) {
  o <- optim(b0, f, method = "BFGS", control = list(reltol = 1e-14, maxit = 1000))
  o <- optim(o$par, f, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 5000))
  o <- optim(o$par, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 1000))
  H <- optimHess(o$par, f)
  cat("LLF", format(-o$value, digits = 12), "\n")
  print(cbind(coef = o$par, se = sqrt(diag(solve(H)))), digits = 8)
}
nll_exp <- function(p) -sum(dexp(y, rate = 1 / (X %*% p), log = TRUE))
o <- optim(b0[1:2], nll_exp, method = "BFGS", control = list(reltol = 1e-15, maxit = 1000))
cat("EXP LLF", format(-o$value, digits = 12), "\n")
print(cbind(coef = o$par, se = sqrt(diag(solve(optimHess(o$par, nll_exp))))), digits = 8)
# HALFNORM: the half-normal with mean h, density 2/(pi h) exp(-y^2/(pi h^2)).
nll_hn <- function(p) { h <- X %*% p
  if (any(h <= 0)) return(1e300); -sum(log(2 / (pi * h)) - y^2 / (pi * h^2)) }
o <- optim(b0[1:2], nll_hn, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 5000))
o <- optim(o$par, nll_hn, method = "BFGS", control = list(reltol = 1e-15, maxit = 1000))
cat("HALFNORM LLF", format(-o$value, digits = 12), "\n")
print(cbind(coef = o$par, se = sqrt(diag(solve(optimHess(o$par, nll_hn))))), digits = 8)
# LM tests of the EXP fit against WEIBULL and GAMMA at a shape of 1:
# g' H^-1 g with the score and Hessian of the wider likelihood there.
bexp <- optim(b0[1:2], nll_exp, method = "BFGS", control = list(reltol = 1e-15, maxit = 1000))$par
grad <- function(f, p, h = 1e-6) sapply(seq_along(p), function(i) {
  e <- replace(numeric(length(p)), i, h); (f(p + e) - f(p - e)) / (2 * h) })
for (f in list(nll_weib, nll_gamma)) {
  p <- c(bexp, 1); g <- grad(f, p)
  lm <- drop(t(g) %*% solve(optimHess(p, f), g))
  cat("LM", format(lm, digits = 8), "p", format(pchisq(lm, 1, lower.tail = FALSE), digits = 6), "\n")
}
