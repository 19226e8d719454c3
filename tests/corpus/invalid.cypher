## Broken queries with the exact rendering of their syntax error.
## Format as in valid.cypher (entries separated by lines holding only ";;",
## "##" lines dropped); each entry is the query, a line holding only "=>",
## then the six-line rendering. Queries are written without a final line feed.
// hello
=>
 --> 1:9
  |
1 | // hello
  |         ^---
  |
  = expected statement
;;
/* never closed
=>
 --> 1:1
  |
1 | /* never closed
  | ^---
  |
  = expected statement
;;
/* é */ é
=>
 --> 1:9
  |
1 | /* é */ é
  |         ^---
  |
  = expected statement
;;
MATCH (n RETURN n
=>
 --> 1:10
  |
1 | MATCH (n RETURN n
  |          ^---
  |
  = expected node_labels or properties
;;
MATCH (match) RETURN 1
=>
 --> 1:8
  |
1 | MATCH (match) RETURN 1
  |        ^---
  |
  = expected node_labels, properties, or variable
;;
RETURN a b
=>
 --> 1:10
  |
1 | RETURN a b
  |          ^---
  |
  = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
RETURN x IS
=>
 --> 1:10
  |
1 | RETURN x IS
  |          ^---
  |
  = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
MATCH (n) WHERE RETURN n
=>
 --> 1:17
  |
1 | MATCH (n) WHERE RETURN n
  |                 ^---
  |
  = expected not_expr
;;
RETURN 1 +
=>
 --> 1:11
  |
1 | RETURN 1 +
  |           ^---
  |
  = expected atom
;;
RETURN NOT
=>
 --> 1:11
  |
1 | RETURN NOT
  |           ^---
  |
  = expected not_kw or atom
;;
RETURN CASE WHEN (x > 1) THEN 'a' END
=>
 --> 1:26
  |
1 | RETURN CASE WHEN (x > 1) THEN 'a' END
  |                          ^---
  |
  = expected or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
RETURN 1;;
=>
 --> 1:10
  |
1 | RETURN 1;;
  |          ^---
  |
  = expected EOI
;;
RETURN 1; RETURN 2
=>
 --> 1:11
  |
1 | RETURN 1; RETURN 2
  |           ^---
  |
  = expected EOI
;;
MATCH (n) SET n.x = 1 MATCH (m) RETURN m
=>
 --> 1:23
  |
1 | MATCH (n) SET n.x = 1 MATCH (m) RETURN m
  |                       ^---
  |
  = expected EOI, union_clause, updating_clause, with_clause, return_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
MATCH (n) RETURN n MATCH (m) RETURN m
=>
 --> 1:20
  |
1 | MATCH (n) RETURN n MATCH (m) RETURN m
  |                    ^---
  |
  = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
RETURN n LIMIT 2 SKIP 1
=>
 --> 1:18
  |
1 | RETURN n LIMIT 2 SKIP 1
  |                  ^---
  |
  = expected EOI, union_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
RETURN n WHERE n.x = 1
=>
 --> 1:10
  |
1 | RETURN n WHERE n.x = 1
  |          ^---
  |
  = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
WITH n WHERE n.x > 1 ORDER BY n.x RETURN n
=>
 --> 1:22
  |
1 | WITH n WHERE n.x > 1 ORDER BY n.x RETURN n
  |                      ^---
  |
  = expected EOI, union_clause, reading_clause, updating_clause, with_clause, return_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
RETURN 1 UNION
=>
 --> 1:15
  |
1 | RETURN 1 UNION
  |               ^---
  |
  = expected single_query
;;
MATCH (a) WHERE a.x != 1 RETURN a
=>
 --> 1:21
  |
1 | MATCH (a) WHERE a.x != 1 RETURN a
  |                     ^---
  |
  = expected EOI, union_clause, reading_clause, updating_clause, with_clause, return_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
MATCH (a) WHERE a.x == 1 RETURN a
=>
 --> 1:22
  |
1 | MATCH (a) WHERE a.x == 1 RETURN a
  |                      ^---
  |
  = expected atom
;;
RETURN --1
=>
 --> 1:9
  |
1 | RETURN --1
  |         ^---
  |
  = expected atom
;;
RETURN n.count
=>
 --> 1:10
  |
1 | RETURN n.count
  |          ^---
  |
  = expected property_key_name
;;
RETURN [1, 2,]
=>
 --> 1:14
  |
1 | RETURN [1, 2,]
  |              ^---
  |
  = expected not_expr
;;
RETURN {a: 1,}
=>
 --> 1:14
  |
1 | RETURN {a: 1,}
  |              ^---
  |
  = expected property_key_name
;;
RETURN {'a': 1}
=>
 --> 1:9
  |
1 | RETURN {'a': 1}
  |         ^---
  |
  = expected property_key_name
;;
RETURN true(1)
=>
 --> 1:12
  |
1 | RETURN true(1)
  |            ^---
  |
  = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
RETURN 'unterminated
=>
 --> 1:8
  |
1 | RETURN 'unterminated
  |        ^---
  |
  = expected not_expr
;;
UNWIND [1, 2] RETURN 1
=>
 --> 1:15
  |
1 | UNWIND [1, 2] RETURN 1
  |               ^---
  |
  = expected or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
CALL db.labels
=>
 --> 1:6
  |
1 | CALL db.labels
  |      ^---
  |
  = expected explicit_procedure_invocation
;;
CALL db.labels() YIELD label WHERE label = 'A'
=>
 --> 1:30
  |
1 | CALL db.labels() YIELD label WHERE label = 'A'
  |                              ^---
  |
  = expected EOI, union_clause, reading_clause, updating_clause, with_clause, or return_clause
;;
CALL proc(1,)
=>
 --> 1:13
  |
1 | CALL proc(1,)
  |             ^---
  |
  = expected not_expr
;;
MERGE (a), (b)
=>
 --> 1:10
  |
1 | MERGE (a), (b)
  |          ^---
  |
  = expected EOI, union_clause, updating_clause, on_match_or_create, with_clause, return_clause, or left_arrow
;;
FOREACH (x IN [1, 2] | )
=>
 --> 1:24
  |
1 | FOREACH (x IN [1, 2] | )
  |                        ^---
  |
  = expected updating_clause
;;
MATCH (a)-[r:KNOWS {since: 2020}*1..3]->(b) RETURN a
=>
 --> 1:32
  |
1 | MATCH (a)-[r:KNOWS {since: 2020}*1..3]->(b) RETURN a
  |                                ^---
  |
  = expected or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
MATCH (a)- -(b) RETURN a
=>
 --> 1:10
  |
1 | MATCH (a)- -(b) RETURN a
  |          ^---
  |
  = expected EOI, union_clause, reading_clause, updating_clause, with_clause, return_clause, where_clause, or left_arrow
;;
MATCH (n:A|B) RETURN n
=>
 --> 1:11
  |
1 | MATCH (n:A|B) RETURN n
  |           ^---
  |
  = expected properties
;;
MATCH (a)-[:A:B]->(b) RETURN a
=>
 --> 1:14
  |
1 | MATCH (a)-[:A:B]->(b) RETURN a
  |              ^---
  |
  = expected range_literal or properties
;;
RETURN count(DISTINCT *)
=>
 --> 1:23
  |
1 | RETURN count(DISTINCT *)
  |                       ^---
  |
  = expected not_expr
;;
RETURN apoc.create.node(x)
=>
 --> 1:13
  |
1 | RETURN apoc.create.node(x)
  |             ^---
  |
  = expected property_key_name
;;
RETURN f(a,)
=>
 --> 1:12
  |
1 | RETURN f(a,)
  |            ^---
  |
  = expected not_expr
;;
RETURN [(a)-->(b)]
=>
 --> 1:18
  |
1 | RETURN [(a)-->(b)]
  |                  ^---
  |
  = expected left_arrow
;;
RETURN CASE x END
=>
 --> 1:15
  |
1 | RETURN CASE x END
  |               ^---
  |
  = expected or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
RETURN EXISTS { MATCH (n) }
=>
 --> 1:17
  |
1 | RETURN EXISTS { MATCH (n) }
  |                 ^---
  |
  = expected pattern_part
;;
MATCH (c:Customer)-[:PLACED]->(o:Order)-[:CONTAINS]->(p:Product) RETURN p
=>
 --> 1:43
  |
1 | MATCH (c:Customer)-[:PLACED]->(o:Order)-[:CONTAINS]->(p:Product) RETURN p
  |                                           ^---
  |
  = expected rel_type_name
;;
MATCH (n:Person) RETURN n { .name, .age } AS person
=>
 --> 1:27
  |
1 | MATCH (n:Person) RETURN n { .name, .age } AS person
  |                           ^---
  |
  = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
MATCH (s:Supplier)
WHERE NOT (s)-[:DISCONTINUED]->()
RETURN s
=>
 --> 2:16
  |
2 | WHERE NOT (s)-[:DISCONTINUED]->()
  |                ^---
  |
  = expected pattern_element, not_expr, or variable
;;
MATCH (n)
WHERE n:Person OR n:Company
RETURN n
=>
 --> 2:8
  |
2 | WHERE n:Person OR n:Company
  |        ^---
  |
  = expected EOI, union_clause, reading_clause, updating_clause, with_clause, return_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
MATCH (start)-[:ROAD]->(end) RETURN start
=>
 --> 1:25
  |
1 | MATCH (start)-[:ROAD]->(end) RETURN start
  |                         ^---
  |
  = expected node_labels, properties, or variable
;;
MATCH (n) RETURN n










MATCH (m)
  RETURN m  garbage
=>
  --> 12:1
   |
12 | MATCH (m)
   | ^---
   |
   = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
MATCH (n) WHERE n.name = 'Zoë' AND x RETURN n n
=>
 --> 1:47
  |
1 | MATCH (n) WHERE n.name = 'Zoë' AND x RETURN n n
  |                                               ^---
  |
  = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
MATCH (n)	WHERE	n.x	=	1	RETURN	n	n
=>
 --> 1:34
  |
1 | MATCH (n)	WHERE	n.x	=	1	RETURN	n	n
  |          	     	   	 	 	      	 	^---
  |
  = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, comparison_op, or postfix_op
;;
MATCH (n) RETURN n ORDER BY
=>
 --> 1:28
  |
1 | MATCH (n) RETURN n ORDER BY
  |                            ^---
  |
  = expected not_expr
;;
MATCH (n) RETURN DISTINCT
=>
 --> 1:26
  |
1 | MATCH (n) RETURN DISTINCT
  |                          ^---
  |
  = expected not_expr
;;
MATCH (a)-[r]-(b) RETURN r SKIP
=>
 --> 1:32
  |
1 | MATCH (a)-[r]-(b) RETURN r SKIP
  |                                ^---
  |
  = expected not_expr
;;
OPTIONAL (n) RETURN n
=>
 --> 1:1
  |
1 | OPTIONAL (n) RETURN n
  | ^---
  |
  = expected statement
;;
SELECT * FROM users
=>
 --> 1:1
  |
1 | SELECT * FROM users
  | ^---
  |
  = expected statement
;;
MATCH (n) DETACH n
=>
 --> 1:11
  |
1 | MATCH (n) DETACH n
  |           ^---
  |
  = expected EOI, union_clause, reading_clause, updating_clause, with_clause, return_clause, where_clause, or left_arrow
;;
CREATE (n:Person {name: 'x'}) SET
=>
 --> 1:34
  |
1 | CREATE (n:Person {name: 'x'}) SET
  |                                  ^---
  |
  = expected set_item
;;
MATCH (n) RETURN n.
=>
 --> 1:20
  |
1 | MATCH (n) RETURN n.
  |                    ^---
  |
  = expected property_key_name
;;
MATCH (n) RETURN shortestPath((a)-->(b))-->(c)
=>
 --> 1:43
  |
1 | MATCH (n) RETURN shortestPath((a)-->(b))-->(c)
  |                                           ^---
  |
  = expected atom
;;
