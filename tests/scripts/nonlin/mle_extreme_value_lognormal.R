# References of mle_extreme_value_lognormal.vka: the clotting times of lot 1
# (R ?glm); EXTREMEV, EWEIBULL and EGAMMA of log(lot1) with location
# b0 + b1 log(u), LOGNORM of lot1 with mean b0 + b1 log(u).
u <- c(5,10,15,20,30,40,60,80,100)
y <- c(118,58,42,35,27,25,21,19,18)
X <- cbind(1, log(u)); ly <- log(y)
ev <- function(p) { z <- (ly - X %*% p[1:2]) / p[3]; -sum(-log(p[3]) + z - exp(z)) }
ev1 <- function(p) { z <- ly - X %*% p[1:2]; -sum(z - exp(z)) }
eg <- function(p) { z <- ly - X %*% p[1:2]; -sum(p[3] * z - exp(z) - lgamma(p[3])) }
ln <- function(p) { h <- X %*% p[1:2]; s <- p[3]
  -sum(dlnorm(y, meanlog = log(h) - s^2 / 2, sdlog = s, log = TRUE)) }
fit <- function(f, b) {
  o <- optim(b, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))
  o <- optim(o$par, f, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 5000))
  o <- optim(o$par, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))
  cat("LLF", format(-o$value, digits = 12), "\n")
  print(cbind(coef = o$par, se = sqrt(diag(solve(optimHess(o$par, f))))), digits = 8)
}
bl <- coef(lm(ly ~ log(u)))
fit(ev1, bl); fit(ev, c(bl, 1)); fit(eg, c(bl, 1))
fit(ln, c(coef(lm(y ~ log(u))), 1))
# LM tests of the EXTREMEV fit against EWEIBULL and EGAMMA at a shape of 1.
bev <- optim(bl, ev1, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))$par
grad <- function(f, p, h = 1e-6) sapply(seq_along(p), function(i) {
  e <- replace(numeric(length(p)), i, h); (f(p + e) - f(p - e)) / (2 * h) })
for (f in list(ev, eg)) {
  p <- c(bev, 1); g <- grad(f, p)
  lm <- drop(t(g) %*% solve(optimHess(p, f), g))
  cat("LM", format(lm, digits = 8), "p", format(pchisq(lm, 1, lower.tail = FALSE), digits = 6), "\n")
}
