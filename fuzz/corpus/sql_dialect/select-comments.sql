/* vouchers */ SELECT * -- all fields
FROM KyoVou WHERE VouDes = 'it''s' ; 