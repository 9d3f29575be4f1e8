{script} ?
