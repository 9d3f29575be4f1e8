# Reference of the OPGCOV case of system_3sls.vka: the outer product of the
# derivatives weighted by the inverse residual covariance,
# (X' (S^-1 (x) I) X)^-1 with S the 3SLS residual covariance over T, at
# gretl's 3SLS estimates (system_3sls.inp).
# Run: Rscript system_3sls_opg.R
options(digits = 10)
l <- readLines("system_3sls.vka"); l <- l[grepl("^ *[-0-9.]+( +[-0-9.]+){5} *$", l)]
d <- read.table(text = l, col.names = c("IGM", "FGM", "CGM", "ICH", "FCH", "CCH"))
b <- c(-138.6278599, 0.1162388275, 0.3745738564, -3.207541501, 0.07282521377, 0.3204080586)
X1 <- cbind(1, d$FGM, d$CGM); X2 <- cbind(1, d$FCH, d$CCH)
e <- cbind(d$IGM - X1 %*% b[1:3], d$ICH - X2 %*% b[4:6])
S <- crossprod(e) / nrow(d); W <- solve(S)
X <- rbind(cbind(X1, 0 * X2), cbind(0 * X1, X2))
H <- t(X) %*% kronecker(W, diag(nrow(d))) %*% X
print(S); print(sqrt(diag(solve(H))))
