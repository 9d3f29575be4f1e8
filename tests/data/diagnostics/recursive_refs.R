# Reference values of tests/scripts/diagnostics/recursive_estimates.vka,
# computed once with base R (Rscript recursive_refs.R from this folder):
# the coefficients of lm on the first t rows of the pass (forwards: rows
# 1..t; backwards: rows t..N), and the recursive residual of each row, the
# one-step prediction error over sqrt(1 + x'(X'X)^-1 x).
options(digits = 12)
d <- data.frame(
  Y  = c(3.1, 4.5, 2.2, 6.8, 5.9, 7.7, 6.1, 9.4, 8.8, 10.2, 9.1, 12.5),
  X1 = c(1, 2, 1.5, 3, 2.5, 4, 3.2, 5, 4.1, 5.5, 4.8, 6.3),
  X2 = c(2, 2, 2, 1, 3, 2, 4, 1, 3, 2, 5, 4))
d$X3 <- d$X1 * d$X2
d$X4 <- d$X2 * d$X2
show <- function(label, fit) cat(sprintf("%5d", label), sprintf("%13.5g", coef(fit)), "\n")
recres <- function(X, y, rows, t) {
  b <- solve(crossprod(X[rows, , drop = FALSE]), crossprod(X[rows, , drop = FALSE], y[rows]))
  x <- X[t, ]; f <- 1 + drop(t(x) %*% solve(crossprod(X[rows, , drop = FALSE])) %*% x)
  (y[t] - sum(x * b)) / sqrt(f)
}
run <- function(form, rows, backward = FALSE) {
  s <- d[rows, ]; N <- nrow(s); X <- model.matrix(form, s)
  X <- cbind(X[, -1, drop = FALSE], CONSTANT = 1); y <- s$Y; k <- ncol(X)
  cat(deparse(form), "rows", range(rows), if (backward) "backwards" else "forwards", "\n")
  seq <- if (backward) N:1 else 1:N
  start <- N
  for (q in k:N) {
    used <- seq[1:q]
    fit <- lm.fit(X[used, , drop = FALSE], y[used])
    if (any(is.na(fit$coefficients))) { cat("  singular start at", q, "\n"); next }
    start <- min(start, q)
    r <- if (q > start) recres(X, y, seq[1:(q - 1)], seq[q]) else NA
    cat(sprintf("%5d", rows[seq[q]]), sprintf("%13.5g", fit$coefficients),
        if (!is.na(r)) sprintf("  w %.5g", r) else "", "\n")
  }
}
run(Y ~ X1 + X2, 4:12)
run(Y ~ X1 + X2, 4:12, backward = TRUE)
run(Y ~ X1 + X2, 1:12)
run(Y ~ X1 + X2 + X3 + X4, 1:12, backward = TRUE)
# Longley (longley.R): OLSQ Y X1 .. X6 / RECURSIV, forwards from 7 rows.
source("longley.R")
d <- longley_vk
for (t in 7:16) cat(sprintf("%5d", t), sprintf("%13.5g", coef(lm(Y ~ X1 + X2 + X3 + X4 + X5 + X6,
                                                            data = d[1:t, ]))[c(2:7, 1)]), "\n")
