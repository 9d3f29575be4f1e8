# Reference values of nlinear_autoregressive.vka. ar_errors.txt was made by
#   set.seed(2512); n <- 80; x <- round(seq(0.25, 20, by = 0.25), 2)
#   u <- as.numeric(arima.sim(list(ar = 0.6), n, sd = 0.4))
#   y <- round(10 * (1 - exp(-0.2 * x)) + u, 3)
#   v <- as.numeric(arima.sim(list(ar = 0.3), n, sd = 0.5))
#   w <- round(1 + 0.5 * x + 0.5 * u + v, 3)
#   s <- as.numeric(arima.sim(list(ar = 0.3), n, sd = 0.3))
#   z <- round(2 - 0.1 * x + s, 3)
# The objective is the concentrated likelihood n/2 log det(S/n) + const of
# the filtered residuals u_t = e_t - R_1 e_(t-1) - ... - R_p e_(t-p) over all
# n rows, the first p of them 0. Estimates: nls on the quasi-differenced
# equation (one equation) or optim (systems), polished by Newton steps with
# numDeriv; standard errors: the inverse of the Hessian, both accurate
# (numDeriv) and by central differences with the step 1e-4 that NUMCOV uses.
# Run: Rscript nlinear_autoregressive.R (needs numDeriv)
options(digits = 10)
g <- read.table("ar_errors.txt", col.names = c("Y", "X", "W", "Z"))
y <- g$Y; x <- g$X; w <- g$W; z <- g$Z; n <- length(y)
resid <- function(p, sys) {
  e <- cbind(y - p[1] * (1 - exp(-p[2] * x)))
  if (sys) e <- cbind(e, w - p[3] - p[4] * x)
  if (isTRUE(sys == 3)) e <- cbind(e, z - p[5] - p[6] * x)
  e
}
# R: list of ORDER matrices (neq x neq) from the autoregressive coefficients.
llf_with <- function(rmats) function(p, ord, sys) {
  e <- resid(p, sys); u <- e * 0; R <- rmats(p, ord, sys)
  for (t in seq_len(n)) if (t > ord) {
    u[t, ] <- e[t, ]
    for (k in 1:ord) u[t, ] <- u[t, ] - R[[k]] %*% e[t - k, ]
  }
  n / 2 * log(det(crossprod(u) / n)) + n * ncol(e) / 2 * (log(2 * pi) + 1)
}
common <- function(p, ord, sys) {
  q <- if (sys) 4 else 2; m <- if (sys) 2 else 1
  lapply(1:ord, function(k) diag(p[q + k], m))
}
per_eq <- function(p, ord, sys) lapply(1:ord, function(k) diag(p[4 + 2 * (k - 1) + 1:2]))
across <- function(p, ord, sys) lapply(1:ord, function(k) matrix(p[4 + 4 * (k - 1) + 1:4], 2))
polish <- function(f, p, ...) {
  for (i in 1:10) p <- p - solve(numDeriv::hessian(f, p, ...), numDeriv::grad(f, p, ...))
  p
}
fd_hessian <- function(f, p, h, ...) {
  k <- length(p); H <- matrix(0, k, k)
  for (i in 1:k) for (j in 1:k) {
    a <- replace(rep(0, k), i, h / 2); b <- replace(rep(0, k), j, h / 2)
    H[i, j] <- (f(p + a + b, ...) - f(p - a + b, ...) - f(p + a - b, ...) + f(p - a - b, ...)) / h^2
  }
  H
}
report <- function(title, f, p, ...) {
  cat(title, "\n"); print(p)
  cat("LLF", -f(p, ...), "\n")
  cat("SE (accurate Hessian)", sqrt(diag(solve(numDeriv::hessian(f, p, ...)))), "\n")
  cat("SE (step 1e-4)", sqrt(diag(solve(fd_hessian(f, p, 1e-4, ...)))), "\n")
}
d1 <- data.frame(y0 = y[2:n], y1 = y[1:(n - 1)], x0 = x[2:n], x1 = x[1:(n - 1)])
d2 <- data.frame(y0 = y[3:n], y1 = y[2:(n - 1)], y2 = y[1:(n - 2)],
                 x0 = x[3:n], x1 = x[2:(n - 1)], x2 = x[1:(n - 2)])
ar1 <- nls(y0 ~ A * (1 - exp(-G * x0)) + RHO * (y1 - A * (1 - exp(-G * x1))), data = d1,
           start = list(A = 8, G = 0.3, RHO = 0.5))
ar2 <- nls(y0 ~ A * (1 - exp(-G * x0)) + R1 * (y1 - A * (1 - exp(-G * x1))) +
             R2 * (y2 - A * (1 - exp(-G * x2))), data = d2,
           start = list(A = 8, G = 0.3, R1 = 0.3, R2 = 0.3))
f <- llf_with(common)
report("AUTO, one equation", f, polish(f, coef(ar1), ord = 1, sys = FALSE), ord = 1, sys = FALSE)
report("ORDER=2, one equation", f, polish(f, coef(ar2), ord = 2, sys = FALSE), ord = 2, sys = FALSE)
start <- c(coef(ar1)[1:2], 1, 0.5)
o <- optim(c(start, 0.5, 0.5), llf_with(per_eq), ord = 1, sys = TRUE, method = "BFGS",
           control = list(reltol = 1e-14, maxit = 1000))
f <- llf_with(per_eq)
report("DRHO (and CRHO=1), two equations", f, polish(f, o$par, ord = 1, sys = TRUE), ord = 1, sys = TRUE)
o <- optim(c(start, 0.5, 0, 0, 0.5), llf_with(across), ord = 1, sys = TRUE, method = "BFGS",
           control = list(reltol = 1e-14, maxit = 1000))
f <- llf_with(across)
report("ACROSS, two equations", f, polish(f, o$par, ord = 1, sys = TRUE), ord = 1, sys = TRUE)
# CRHO=1 with three equations: the first equation has its own RHO, the
# other two share the second.
crho1 <- function(p, ord, sys) lapply(1:ord, function(k) diag(c(p[7], p[8], p[8])))
f <- llf_with(crho1)
o <- optim(c(start, 2, -0.1, 0.5, 0.3), f, ord = 1, sys = 3, method = "BFGS",
           control = list(reltol = 1e-14, maxit = 1000))
report("CRHO=1, three equations", f, polish(f, o$par, ord = 1, sys = 3), ord = 1, sys = 3)
