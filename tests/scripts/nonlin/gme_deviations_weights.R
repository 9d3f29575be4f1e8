# References of gme_deviations_weights.vka: GME of R's women data (weight
# on height) about the means (DEVIATIO), the dual solved directly as in
# gme_entropy.R.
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
y <- women$weight - mean(women$weight); X <- cbind(women$height - mean(women$height))
N <- nrow(X)
Z <- rbind(c(-10, 0, 10)); V <- matrix(c(-47, 0, 47), N, 3, byrow = TRUE)
cat("means", mean(women$height), mean(women$weight), "\n")
print(gme(y, X, Z, V), digits = 10)
