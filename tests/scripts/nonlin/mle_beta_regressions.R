# References of mle_beta_regressions.vka: the examination share of the Swiss
# provinces (R ?swiss, Examination/100) on education (Education/10). BETA:
# mean b0 + b1 x; EBETA: shapes exp(x'b) and exp(x'c); MBETA: logit mean
# x'b, log precision d0 + d1 z with z the Catholic share (Catholic/100).
# Direct maximisation; marginal effects of the fitted mean at the means
# with delta-method standard errors, P, Q, E(y) and V(y) at the means and
# averaged. Run: Rscript mle_beta_regressions.R
est <- function(f, b0, name) {
  o <- optim(b0, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))
  for (i in 1:3) o <- optim(o$par, f, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 20000))
  o <- optim(o$par, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))
  V <- solve(optimHess(o$par, f))
  cat(name, "LLF", format(-o$value, digits = 12), "\n")
  print(cbind(coef = o$par, se = sqrt(diag(V))), digits = 8)
  invisible(list(b = o$par, V = V))
}
y <- swiss$Examination / 100; x <- swiss$Education / 10; z <- swiss$Catholic / 100
X <- cbind(x, 1); bl <- coef(lm(y ~ X - 1)); xb <- colMeans(X)
nll_beta <- function(p) { h <- X %*% p[1:2]; a <- p[3]
  if (any(h <= 0) || any(h >= 1) || a <= 0) return(1e300)
  -sum(dbeta(y, a, a * (1/h - 1), log = TRUE)) }
est(nll_beta, c(bl, 1), "BETA")
me <- function(b, V, d, G, mu) { se <- sqrt(diag(G %*% V %*% t(G)))
  print(cbind(mean = xb, me = d * mu * (1 - mu), se = se), digits = 8) }
r <- est(function(p) -sum(dbeta(y, exp(X %*% p[1:2]), exp(X %*% p[3:4]), log = TRUE)), rep(0, 4), "EBETA")
b <- r$b; P <- exp(X %*% b[1:2]); Q <- exp(X %*% b[3:4]); mu <- P / (P + Q)
Pb <- exp(sum(xb * b[1:2])); Qb <- exp(sum(xb * b[3:4])); mub <- Pb / (Pb + Qb); c <- mub * (1 - mub)
d <- b[1:2] - b[3:4]
G <- t(sapply(1:2, function(k) { g <- c * ((1:2 == k) + d[k] * (1 - 2 * mub) * xb); c(g, -g) }))
me(b, r$V, d, G, mub)
cat("at means P Q E V", Pb, Qb, mub, c / (Pb + Qb + 1), "\n")
cat("averages P Q E V", mean(P), mean(Q), mean(mu), mean(mu * (1 - mu) / (P + Q + 1)), "\n")
r <- est(function(p) { mu <- plogis(X %*% p[1:2]); phi <- exp(p[4] + z * p[3])
  -sum(dbeta(y, mu * phi, (1 - mu) * phi, log = TRUE)) }, rep(0, 4), "MBETA")
b <- r$b; mu <- plogis(X %*% b[1:2]); phi <- exp(b[4] + z * b[3])
mub <- plogis(sum(xb * b[1:2])); phib <- exp(b[4] + mean(z) * b[3]); c <- mub * (1 - mub)
d <- b[1:2]
G <- t(sapply(1:2, function(k) c * ((1:2 == k) + d[k] * (1 - 2 * mub) * xb)))
me(b, r$V[1:2, 1:2], d, G, mub)
cat("at means P Q E V", mub * phib, (1 - mub) * phib, mub, c / (phib + 1), "\n")
cat("averages P Q E V", mean(mu * phi), mean((1 - mu) * phi), mean(mu), mean(mu * (1 - mu) / (phi + 1)), "\n")
