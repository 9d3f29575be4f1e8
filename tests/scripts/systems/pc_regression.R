# Reference values of pc_regression.vka (R, stats only).
X <- as.matrix(USArrests[, c("Assault", "UrbanPop", "Rape")])
p <- prcomp(X, scale. = TRUE)
S <- scale(X) %*% p$rotation             # scores, NCODE 1
W <- p$rotation / attr(scale(X), "scaled:scale")  # score coefficients
y <- USArrests$Murder
# Every component: the ordinary regression on the variables.
print(summary(lm(y ~ X))$coefficients, digits = 5)
# Components 1 and 2: beta = W_q gamma, Var(beta) = W_q V W_q'.
f <- lm(y ~ S[, 1:2]); V <- vcov(f)
g <- coef(f)[-1]; Wq <- W[, 1:2]
beta <- Wq %*% g; Vb <- Wq %*% V[-1, -1] %*% t(Wq)
m <- colMeans(X)
a <- coef(f)[1] - sum(beta * m)
va <- V[1, 1] + t(m) %*% Vb %*% m        # the constant's variance: sigma^2/N + m'Vm
print(cbind(beta, sqrt(diag(Vb))), digits = 5)
# 0.027953 0.0032025 / -0.076151 0.027548 / 0.18304 0.020926
print(c(a, sqrt(va)), digits = 5)         # 4.1195 1.7791
