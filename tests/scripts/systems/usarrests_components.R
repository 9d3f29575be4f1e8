# Reference values of usarrests_components.vka (R 4.x, stats only).
p <- prcomp(USArrests, scale. = TRUE)
print(p$sdev^2, digits = 8)   # 2.4802416 0.9897652 0.3565632 0.1734301
print(p$rotation[, 1:2], digits = 7)
# PC1 -0.5358995 -0.5831836 -0.2781909 -0.5434321
# PC2  0.4181809  0.1879856 -0.8728062 -0.1673186
L <- p$rotation[, 1:2] %*% diag(p$sdev[1:2])   # factor matrix
print(L, digits = 5)
print(varimax(L)$loadings[, 1:2], digits = 5)
# Scores normalised to sum of squares n - 1 (NCODE=4):
s <- scale(as.matrix(USArrests)) %*% p$rotation[, 1:2] %*% diag(1 / p$sdev[1:2])
print(crossprod(s), digits = 7)   # 49 on the diagonal, 0 off it
