# References of gme_entropy.vka: each dual solved directly (Rscript
# gme_entropy.R). The covariance of the coefficients is the delta-method
# one, sigma^2 T'T with T = H^-1 X diag(var of each coefficient's
# distribution), H the Hessian of the dual and sigma^2 = SSE / (N - m).

gme <- function(y, X, Z, V, Q = NULL, U = NULL) {
  N <- nrow(X); m <- ncol(X); M <- ncol(Z); J <- ncol(V)
  if (is.null(Q)) Q <- matrix(1, m, M)
  if (is.null(U)) U <- matrix(1, N, J)
  probs <- function(lam) {
    tau <- -as.vector(t(X) %*% lam)
    P <- Q * exp(Z * tau); P <- P / rowSums(P)
    W <- U * exp(-V * lam); W <- W / rowSums(W)
    list(P = P, W = W, tau = tau)
  }
  f <- function(lam) {
    tau <- -as.vector(t(X) %*% lam)
    sum(y * lam) + sum(log(rowSums(Q * exp(Z * tau)))) + sum(log(rowSums(U * exp(-V * lam))))
  }
  gr <- function(lam) {
    pr <- probs(lam)
    y - X %*% rowSums(Z * pr$P) - rowSums(V * pr$W)
  }
  hess <- function(lam) {
    pr <- probs(lam)
    s2 <- rowSums(Z^2 * pr$P) - rowSums(Z * pr$P)^2
    s2e <- rowSums(V^2 * pr$W) - rowSums(V * pr$W)^2
    X %*% diag(s2, m) %*% t(X) + diag(s2e, N)
  }
  # nlminb first, then Newton steps on the convex dual to full precision.
  o <- nlminb(rep(0, N), f, gr)
  lam <- as.vector(o$par)
  for (it in 1:100) {
    d <- as.vector(solve(hess(lam), gr(lam))); st <- 1
    while (f(lam - st * d) > f(lam) && st > 1e-10) st <- st / 2
    lam <- as.vector(lam - st * d)
  }
  pr <- probs(lam)
  beta <- rowSums(Z * pr$P); s2 <- rowSums(Z^2 * pr$P) - beta^2
  s2e <- rowSums(V^2 * pr$W) - rowSums(V * pr$W)^2
  H <- X %*% diag(s2, m) %*% t(X) + diag(s2e, N)
  Zm <- X %*% diag(s2, m); Tm <- solve(H, Zm)
  e <- y - X %*% beta; sse <- sum(e^2); sig2 <- sse / (N - m)
  covb <- sig2 * t(Tm) %*% Tm
  HP <- -rowSums(pr$P * log(pr$P)) / log(M)
  HW <- -sum(pr$W * log(pr$W)) / (N * log(J))
  list(f = f(lam), gradmax = max(abs(gr(lam))), beta = beta, se = sqrt(diag(covb)), HP = HP,
       HPall = sum(-rowSums(pr$P * log(pr$P))) / (m * log(M)), HW = HW, sse = sse, sig2 = sig2)
}
y <- women$weight; X <- cbind(women$height, 1); N <- nrow(X)
Z <- rbind(c(-10, 0, 10), c(-200, 0, 200))
V <- matrix(c(-47, 0, 47), N, 3, byrow = TRUE)
r1 <- gme(y, X, Z, V)
print(r1, digits = 10)
Q <- rbind(c(0.2, 0.3, 0.5), c(0.5, 0.3, 0.2)); U <- matrix(c(0.25, 0.5, 0.25), N, 3, byrow = TRUE)
r2 <- gme(y, X, Z, V, Q, U)
print(r2, digits = 10)

# Coefficients as a distribution over the regressors (no coefficient
# supports), without and with priors cq on the regressors.
x1 <- c(1, 2, 3, 4, 5, 6, 7, 8); x2 <- c(2, 1, 4, 3, 6, 5, 8, 7); x3 <- c(5, 3, 1, 2, 4, 6, 3, 1)
y <- c(2.6, 2.0, 2.9, 2.9, 5.1, 4.8, 5.7, 4.4)
X <- cbind(x1, x2, x3); N <- 8; v <- c(-3, 0, 3); V <- matrix(v, N, 3, byrow = TRUE)
simplex <- function(cq, eps = 0) {
  probs <- function(lam) {
    tau <- -as.vector(t(X) %*% lam); b <- cq * exp(tau - max(tau)); b <- b / sum(b)
    W <- exp(-V * lam); W <- W / rowSums(W); list(b = b, W = W)
  }
  f <- function(lam) {
    tau <- -as.vector(t(X) %*% lam)
    sum(y * lam) + log(sum(cq * exp(tau)) + eps) + sum(log(rowSums(exp(-V * lam)) + eps))
  }
  # With eps the multipliers come from the full Newton steps on f; the
  # coefficients and error probabilities still from the normalised terms.
  gr <- function(lam) {
    tau <- -as.vector(t(X) %*% lam); ec <- cq * exp(tau); ew <- exp(-V * lam)
    as.vector(y - X %*% ec / (sum(ec) + eps) - rowSums(V * ew) / (rowSums(ew) + eps))
  }
  hess <- function(lam) {
    if (eps != 0) return(optimHess(lam, f, gr))
    pr <- probs(lam); b <- pr$b
    s2e <- rowSums(V^2 * pr$W) - rowSums(V * pr$W)^2
    X %*% (diag(b) - b %o% b) %*% t(X) + diag(s2e, N)
  }
  lam <- rep(0, N)
  for (it in 1:200) {
    d <- as.vector(solve(hess(lam), gr(lam))); st <- 1
    while (f(lam - st * d) > f(lam) && st > 1e-10) st <- st / 2
    lam <- lam - st * d
  }
  pr <- probs(lam); b <- pr$b
  cat("f", format(f(lam), digits = 12), "gradmax", max(abs(gr(lam))), "\n")
  cat("beta", format(b, digits = 10), "sum", sum(b), "\n")
  e <- y - X %*% b; sse <- sum(e^2); sig2 <- sse / (N - 3)
  # The delta-method columns d beta / d(-lambda) of the normalised
  # coefficients.
  Zm <- X %*% (diag(b) - b %o% b)
  Tm <- solve(hess(lam), Zm); covb <- sig2 * t(Tm) %*% Tm
  cat("se", format(sqrt(diag(covb)), digits = 10), "sse", format(sse, digits = 10), "\n")
  cat("HW", format(-sum(pr$W * log(pr$W)) / (N * log(3)), digits = 10), "\n")
}
simplex(c(1, 1, 1))
simplex(c(0.6, 0.3, 0.1))
simplex(c(1, 1, 1), eps = 0.5)

# Choice model: gear of mtcars (3, 4, 5 coded 0, 1, 2) on mpg and a constant,
# category 1 left out: the multinomial logit.
g <- mtcars$gear - 3; Xc <- cbind(mtcars$mpg, 1)
nll <- function(th) {
  B <- matrix(th, 2)  # columns: categories 2 and 3
  A <- cbind(0, Xc %*% B)
  -sum(A[cbind(seq_along(g), g + 1)]) + sum(log(rowSums(exp(A))))
}
gr <- function(th) {
  B <- matrix(th, 2); A <- cbind(0, Xc %*% B); P <- exp(A) / rowSums(exp(A))
  Y <- outer(g, 0:2, "==") * 1
  as.vector(-t(Xc) %*% (Y - P)[, 2:3])
}
o <- nlminb(c(0, 0, 0, 0), nll, gr, control = list(rel.tol = 1e-14))
cat("choice coef", format(o$par, digits = 10), "\n")
cat("choice se", format(sqrt(diag(solve(optimHess(o$par, nll, gr)))), digits = 8), "\n")
cat("choice nll", format(o$objective, digits = 12), " dual", format(o$objective - 32 * log(3), digits = 12), "\n")

# The women fit of gme() with a penalty on the multipliers: type 1, the
# exponential walls exp((l - hi) rho) + exp((lo - l) rho), and type 3, the
# barrier (1 / (hi - l) + 1 / (l - lo)) / rho^2; the covariance from the
# Hessian of the penalised dual.
penalised <- function(type, lo, hi, rho) {
  y <- women$weight; X <- cbind(women$height, 1); N <- nrow(X); m <- 2
  Z <- rbind(c(-10, 0, 10), c(-200, 0, 200)); V <- matrix(c(-47, 0, 47), N, 3, byrow = TRUE)
  pen <- function(l) if (type == 1) exp((l - hi) * rho) + exp((lo - l) * rho) else
    (1 / (hi - l) + 1 / (l - lo)) / rho^2
  pen1 <- function(l) if (type == 1) rho * (exp((l - hi) * rho) - exp((lo - l) * rho)) else
    (1 / (hi - l)^2 - 1 / (l - lo)^2) / rho^2
  pen2 <- function(l) if (type == 1) rho^2 * (exp((l - hi) * rho) + exp((lo - l) * rho)) else
    (2 / (hi - l)^3 + 2 / (l - lo)^3) / rho^2
  probs <- function(lam) {
    tau <- -as.vector(t(X) %*% lam)
    P <- exp(Z * tau - apply(Z * tau, 1, max)); P <- P / rowSums(P)
    W <- exp(-V * lam); W <- W / rowSums(W); list(P = P, W = W)
  }
  f <- function(lam) {
    tau <- -as.vector(t(X) %*% lam)
    sum(y * lam) + sum(log(rowSums(exp(Z * tau)))) + sum(log(rowSums(exp(-V * lam)))) + sum(pen(lam))
  }
  gr <- function(lam) {
    pr <- probs(lam); as.vector(y - X %*% rowSums(Z * pr$P) - rowSums(V * pr$W) + pen1(lam))
  }
  hess <- function(lam) {
    pr <- probs(lam)
    s2 <- rowSums(Z^2 * pr$P) - rowSums(Z * pr$P)^2
    s2e <- rowSums(V^2 * pr$W) - rowSums(V * pr$W)^2
    X %*% diag(s2, m) %*% t(X) + diag(s2e + pen2(lam), N)
  }
  lam <- rep(0, N)
  for (it in 1:200) {
    d <- as.vector(solve(hess(lam), gr(lam))); st <- 1
    while ((!is.finite(f(lam - st * d)) || f(lam - st * d) > f(lam)) && st > 1e-12) st <- st / 2
    lam <- lam - st * d
  }
  pr <- probs(lam); beta <- rowSums(Z * pr$P); s2 <- rowSums(Z^2 * pr$P) - beta^2
  e <- y - X %*% beta; sse <- sum(e^2); sig2 <- sse / (N - m)
  Tm <- solve(hess(lam), X %*% diag(s2, m)); covb <- sig2 * t(Tm) %*% Tm
  cat("penalty", type, "f", format(f(lam), digits = 12), "gradmax", max(abs(gr(lam))),
      "range", format(range(lam), digits = 6), "\n")
  cat("  beta", format(beta, digits = 10), "se", format(sqrt(diag(covb)), digits = 10), "\n")
}
penalised(1, -0.002, 0.002, 2000)
penalised(3, -0.01, 0.01, 100)

# The choice model with error supports v = (-1, 0, 1) for every observation
# (error priors 1/3) and category priors pi (1/3 each, or 0.5, 0.3, 0.2):
# dual -A + sum_t ln sum_g pi_g exp(a_tg) + sum_t sum_{g != 1} ln sum_l
# exp(a_tg v_l) / 3, the first category left out (a_t1 = 0).
choice_errors <- function(pi) {
  g <- mtcars$gear - 3; Xc <- cbind(mtcars$mpg, 1); v <- c(-1, 0, 1)
  f <- function(th) {
    A <- cbind(0, Xc %*% matrix(th, 2))
    -sum(A[cbind(seq_along(g), g + 1)]) + sum(log(exp(A) %*% pi)) +
      sum(log(sapply(v, function(vl) exp(A[, 2:3] * vl)) %*% rep(1 / 3, 3)))
  }
  o <- nlminb(c(0, 0, 0, 0), f, control = list(rel.tol = 1e-15))
  o <- optim(o$par, f, method = "BFGS", control = list(reltol = 1e-16, maxit = 1000))
  cat("choice with errors, pi", pi, "dual", format(o$value, digits = 12), "\n")
  cat("  coef", format(o$par, digits = 10), "\n")
  cat("  se", format(sqrt(diag(solve(optimHess(o$par, f)))), digits = 8), "\n")
}
choice_errors(c(1, 1, 1) / 3)
choice_errors(c(0.5, 0.3, 0.2))
