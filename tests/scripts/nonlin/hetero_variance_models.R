# References of hetero_variance_models.vka: R's cars data, dist on speed,
# normal errors with variance f0 + f1 speed
# (VARLIN), (f0 + f1 speed)^2 (STDLIN) and exp(f0 + f1 speed) (MULT).
X <- cbind(1, cars$speed); y <- cars$dist
nll <- function(p, var) { m <- X %*% p[1:2]; e <- y - m
  h <- switch(var, varlin = X %*% p[3:4],
              stdlin = (X %*% p[3:4])^2, mult = exp(X %*% p[3:4]))
  if (any(!is.finite(h)) || any(h < 1e-16)) return(1e300)
  sum(0.5 * (log(h) + e^2 / h) + 0.9189385332046739) }
b <- coef(lm(y ~ cars$speed)); s2 <- mean(residuals(lm(y ~ cars$speed))^2)
starts <- list(varlin = c(b, s2, 0), stdlin = c(b, sqrt(s2), 0), mult = c(b, log(s2), 0))
for (v in names(starts)) {
  f <- function(p) nll(p, v)
  o <- optim(starts[[v]], f, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 20000))
  o <- optim(o$par, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))
  cat(v, "LLF", format(-o$value, digits = 12), "\n")
  print(cbind(coef = o$par, se = sqrt(diag(solve(optimHess(o$par, f))))), digits = 8)
}
# DEPVAR of the clotting times of lot 1 (R ?glm) on log(u).
u <- c(5,10,15,20,30,40,60,80,100); y <- c(118,58,42,35,27,25,21,19,18)
X <- cbind(1, log(u))
f <- function(p) { m <- X %*% p[1:2]; e <- y - m; h <- (p[3] * m)^2
  sum(0.5 * (log(h) + e^2 / h) + 0.9189385332046739) }
b <- coef(lm(y ~ log(u)))
o <- optim(c(b, sqrt(sum(residuals(lm(y ~ log(u)))^2) / sum(y^2))), f, method = "Nelder-Mead",
           control = list(reltol = 1e-15, maxit = 20000))
o <- optim(o$par, f, method = "BFGS", control = list(reltol = 1e-15, maxit = 5000))
cat("depvar LLF", format(-o$value, digits = 12), "\n")
print(cbind(coef = o$par, se = sqrt(diag(solve(optimHess(o$par, f))))), digits = 8)
