-- seed
INSERT INTO Standards(Code, Title) VALUES ('1', 'a')

  
-- comment
INSERT INTO Standards(Code, Title) VALUES ('2', 'b')GO
 go 
