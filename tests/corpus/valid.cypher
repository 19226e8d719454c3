## Realistic queries that must parse, for the grammar, builder and validator tests
## and the parse benchmark.
## Format: entries are separated by a line holding only ";;". Lines that begin
## with "##" are notes and are dropped. An entry is the text of its lines joined
## by line feeds, without the line feed before the separator; entries made only
## of blank lines are skipped. tests/support/corpus_reader.h reads this format.
MATCH (p:Person {name: 'Alice'})-[:KNOWS]->(f:Person)
WHERE f.age > 30 AND f.city = 'Berlin'
RETURN f.name AS friend, f.age
ORDER BY f.age DESC
LIMIT 10
;;
MATCH (m:Movie)<-[r:ACTED_IN]-(a:Person)
WHERE m.released >= 1990 AND m.released < 2000 AND a.name STARTS WITH 'Tom'
RETURN m.title, collect(a.name) AS actors, count(*) AS cast_size
ORDER BY cast_size DESC, m.title ASC
SKIP 5 LIMIT 20
;;
MATCH (c:Customer)-[:PLACED]->(o:Order)-[:HAS_ITEM]->(p:Product)
WHERE p.category IN ['Books', 'Music'] AND o.total > 100.50
WITH c, sum(o.total) AS spent, count(DISTINCT o) AS orders
WHERE spent > 1000
RETURN c.name, spent, orders
ORDER BY spent DESC LIMIT 25
;;
MATCH (n) RETURN n
;;
MATCH (n:Person) RETURN count(n)
;;
OPTIONAL MATCH (a:Person)-[:WORKS_AT]->(c:Company) RETURN a.name, c.name
;;
MATCH (a:Person), (b:Person) WHERE a.id = $left AND b.id = $right
MERGE (a)-[r:KNOWS]->(b)
ON CREATE SET r.since = date(), r.weight = 1
ON MATCH SET r.weight = r.weight + 1
RETURN r
;;
CREATE (n:Person:Employee {name: "Bob", age: 42, tags: ['a', 'b'], meta: {level: 3}})
RETURN n
;;
MATCH (n:Person {name: 'Carol'}) SET n.age = 33, n += {city: 'Paris'}, n:Verified REMOVE n.temp, n:Pending RETURN n
;;
MATCH (n:Session) WHERE n.expires < timestamp() DETACH DELETE n
;;
MATCH (a)-[r:OLD_LINK]->(b) DELETE r
;;
UNWIND [1, 2, 3] AS x
UNWIND range(1, x) AS y
RETURN x, y, x * y AS product
;;
UNWIND $rows AS row
MERGE (p:Person {id: row.id})
SET p.name = row.name, p.email = toLower(row.email)
;;
MATCH (p:Person)
RETURN p.name,
       CASE WHEN p.age < 18 THEN 'minor' WHEN p.age < 65 THEN 'adult' ELSE 'senior' END AS bracket,
       CASE p.gender WHEN 'f' THEN 'female' WHEN 'm' THEN 'male' END AS gender
;;
MATCH (p:Person)-[:FRIEND]->(f)
RETURN p.name, [x IN collect(f.age) WHERE x > 20 | x * 2] AS doubled, [(p)-[:LIKES]->(t:Topic) WHERE t.score > 0.5 | t.name] AS topics
;;
MATCH (n:Person) WHERE all(x IN n.scores WHERE x > 0) AND any(t IN n.tags WHERE t = 'vip') AND none(y IN n.flags WHERE y) AND single(z IN n.roles WHERE z = 'owner')
RETURN n
;;
MATCH (n:Person) WHERE EXISTS { (n)-[:OWNS]->(:Car) } RETURN n.name
;;
MATCH (n:Person)
RETURN n.name, COUNT { MATCH (n)-[:FRIEND]->(f) RETURN f } AS friends, COLLECT { MATCH (n)-[:PET]->(p) RETURN p.name } AS pets
;;
MATCH (n:Person) WHERE exists(n.email) AND n.email =~ '.*@example\.com' RETURN n
;;
CALL db.labels() YIELD label RETURN label ORDER BY label
;;
CALL db.labels()
;;
CALL apoc.periodic.iterate('MATCH (n) RETURN n', 'SET n.x = 1', {batchSize: 1000}) YIELD batches AS b, total RETURN b, total
;;
MATCH (u:User)
CALL {
  WITH u
  MATCH (u)-[:POSTED]->(p:Post)
  RETURN count(p) AS posts
}
RETURN u.name, posts
;;
CALL { MATCH (a:A) RETURN a UNION MATCH (b:B) RETURN b AS a } RETURN a
;;
MATCH (a:Person {name: 'A'}), (b:Person {name: 'B'})
MATCH p = shortestPath((a)-[:KNOWS*..6]-(b))
RETURN p, length(p) AS hops
;;
MATCH p = allShortestPaths((a:Station {code: 'X'})-[:LINK*]->(b:Station {code: 'Y'})) RETURN nodes(p)
;;
MATCH (a)-[:R*2]->(b) MATCH (c)-[:S*1..]->(d) MATCH (e)-[:T*..3]-(f) MATCH (g)<-[:U*..]-(h) RETURN a, b, c, d, e, f, g, h
;;
MATCH (a)-->(b)<--(c)--(d)<-->(e) RETURN a
;;
MATCH (a)-[r:KNOWS|LIKES|:FOLLOWS]-(b) RETURN type(r), a, b
;;
MATCH (a) - [r] -> (b) RETURN r
;;
MATCH (n:Person) RETURN n.name UNION MATCH (c:Company) RETURN c.name AS name
;;
MATCH (n:A) RETURN n.x AS x UNION ALL MATCH (m:B) RETURN m.x AS x UNION MATCH (k:C) RETURN k.y AS x
;;
MATCH (n) WITH n ORDER BY n.created DESC LIMIT 10 WHERE n.active = true RETURN n
;;
MATCH (a) WITH a MATCH (b) WITH a, b RETURN a, b
;;
MATCH (n) SET n.x = 1 WITH n MATCH (m) RETURN m
;;
WITH 1 AS x RETURN x
;;
MATCH (n) WITH n
;;
MATCH (n) WITH DISTINCT n.city AS city RETURN city
;;
MATCH (n) RETURN DISTINCT n.label
;;
MATCH (n) RETURN *
;;
FOREACH (x IN [1, 2, 3] | CREATE (:Node {value: x}) SET x.done = true)
;;
MATCH p = (a)-[*]->(b) FOREACH (n IN nodes(p) | SET n.marked = true)
;;
RETURN 1
;;
RETURN 1;
;;
RETURN 1, 2.5, -3, 0x1F, 0o17, 1.5e10, 2.0E-3, 'single', "double", true, FALSE, null, [], {}, $param, $0
;;
RETURN reduce(total = 0, x IN [1, 2, 3] | total + x) AS sum
;;
RETURN [x IN range(0, 10) WHERE x % 2 = 0 | x ^ 2] AS squares, [x IN [1, 2, 3]] AS flags
;;
MATCH (n) RETURN n.list[0], n.list[1..3], n.list[..2], n.list[2..], n.map['key'], n.a.b.c
;;
MATCH (n) WHERE n.name IS NOT NULL AND n.nickname IS NULL RETURN n
;;
MATCH (n) WHERE NOT n.deleted AND (n.a OR n.b) XOR n.c RETURN n
;;
MATCH (n) WHERE n.name CONTAINS 'x' OR n.name ENDS WITH 'y' OR n.name STARTS WITH 'z' RETURN n
;;
MATCH (n) WHERE n.x <> 1 AND n.y <= 2 AND n.z >= 3 AND 1 < n.w < 10 RETURN n
;;
MATCH (`weird label`:`Some Label` {`key with space`: 1}) RETURN `weird label`.`key with space` AS `result value`
;;
// leading comment
MATCH (n) /* inline comment */ RETURN n // trailing comment
;;
MATCH (n:Person)
// filter adults only
WHERE n.age >= 18
/* and return
   their names */
RETURN n.name
;;
match (n:person) where n.name = 'x' return n order by n.name asc skip 1 limit 2
;;
MATCH (n) RETURN count(*), count(DISTINCT n.x), avg(n.score), min(n.a), max(n.b), stDev(n.c), percentileCont(n.d, 0.9)
;;
MATCH (n) RETURN apoc.text.join(n.tags, ', ') AS tags, apoc.coll.sum([1, 2])
;;
MATCH (n) RETURN size([(n)-->() | 1]) AS degree
;;
MATCH (n:Person) WHERE n.id IN $ids RETURN n.name AS name, n.age AS age
;;
MATCH (a:Account)-[t:TRANSFER]->(b:Account)
WHERE t.amount > 10000 AND t.date >= date('2024-01-01') AND a.country <> b.country
WITH a, b, sum(t.amount) AS total, count(t) AS n
WHERE n > 3
RETURN a.id AS source, b.id AS target, total, n
ORDER BY total DESC
LIMIT 50
;;
MATCH (d:Doctor)-[:TREATS]->(p:Patient)-[:HAS]->(c:Condition {name: $condition})
OPTIONAL MATCH (p)-[:TAKES]->(m:Medication)
WITH d, p, collect(DISTINCT m.name) AS meds
RETURN d.name AS doctor, count(p) AS patients, meds[0..5] AS sample_meds
ORDER BY patients DESC
;;
MATCH (e:Employee)-[:REPORTS_TO*1..5]->(m:Manager {level: 'VP'})
WHERE e.hired > date() - duration('P1Y')
RETURN m.name, collect(e.name)[..10] AS recent_hires, size(collect(e)) AS team
;;
MATCH (s:Supplier)-[:SUPPLIES]->(p:Part)<-[:USES]-(pr:Product)
WHERE toLower(s.region) = 'emea' AND NOT EXISTS { (pr)-[:DISCONTINUED]->() }
RETURN s.name, count(DISTINCT pr) AS products, round(avg(p.cost) * 100) / 100 AS avg_cost
;;
MATCH (u:User {id: $userId})-[:RATED]->(m:Movie)<-[:RATED]-(other:User)-[:RATED]->(rec:Movie)
WHERE NOT EXISTS { (u)-[:RATED]->(rec) }
WITH rec, count(other) AS score
RETURN rec.title, score ORDER BY score DESC LIMIT 10
;;
MATCH (n:Node) WHERE coalesce(n.score, 0) > 10 AND n.name <> '' AND trim(n.name) STARTS WITH 'A'
RETURN n.name, toInteger(n.score) AS score, CASE WHEN n.score > 100 THEN 'high' ELSE 'low' END AS tier
;;
MATCH (a:Author)-[:WROTE]->(b:Book)
WITH a, collect(b) AS books
WHERE size(books) > 2
UNWIND books AS book
RETURN a.name, book.title, [g IN book.genres WHERE g <> 'misc'] AS genres
;;
MERGE (c:City {name: $city})
ON CREATE SET c.created = timestamp()
WITH c
MATCH (p:Person {city: $city})
MERGE (p)-[:LIVES_IN]->(c)
RETURN count(p) AS linked
;;
MATCH (n)
WHERE 'Person' IN labels(n) OR 'Company' IN labels(n)
RETURN labels(n), keys(n), properties(n), id(n), elementId(n)
;;
MATCH path = (start:Location {name: 'A'})-[:ROAD*1..4]->(finish:Location {name: 'B'})
RETURN path, reduce(d = 0, r IN relationships(path) | d + r.distance) AS distance
ORDER BY distance ASC LIMIT 3
;;
MATCH (n:Person)
WHERE n.age > 20 AND n.age < 40
  AND (n.city = 'London' OR n.city = 'Paris' OR n.city = 'Rome')
  AND NOT n.email ENDS WITH '@spam.com'
WITH n.city AS city, avg(n.age) AS avg_age, count(*) AS people, collect(n.name)[0..3] AS sample
WHERE people > 5
RETURN city, avg_age, people, sample
ORDER BY people DESC, city
SKIP $offset
LIMIT $limit
;;
MATCH (o:Order)-[:SHIPPED_TO]->(a:Address)
WITH o, a, CASE WHEN a.country IN ['DE', 'FR', 'IT'] THEN 'EU' WHEN a.country = 'US' THEN 'NA' ELSE 'ROW' END AS zone
WITH zone, count(o) AS orders, sum(o.value) AS value, max(o.value) AS biggest
RETURN zone, orders, value, biggest, value / orders AS avg_value
ORDER BY value DESC
UNION ALL
MATCH (o:Order) WHERE NOT EXISTS { (o)-[:SHIPPED_TO]->() }
RETURN 'UNSHIPPED' AS zone, count(o) AS orders, sum(o.value) AS value, max(o.value) AS biggest, 0 AS avg_value
;;
MATCH (t:Team)<-[:MEMBER_OF]-(p:Player)
WITH t, p ORDER BY p.rating DESC
WITH t, collect(p)[..5] AS top
RETURN t.name, [x IN top | {name: x.name, rating: x.rating, tags: [y IN x.tags WHERE y STARTS WITH 'pos_' | substring(y, 4)]}] AS roster,
       reduce(s = 0.0, x IN top | s + x.rating) / size(top) AS avg_rating,
       all(x IN top WHERE x.active) AS all_active,
       COUNT { MATCH (t)-[:PLAYED]->(g:Game) WHERE g.season = $season RETURN g } AS games
;;
// Weekly report of the most active customers and what they bought
MATCH (c:Customer)-[:PLACED]->(o:Order)
WHERE o.placed_at >= datetime($week_start) AND o.placed_at < datetime($week_end)
  AND o.status IN ['PAID', 'SHIPPED', 'DELIVERED']
OPTIONAL MATCH (o)-[li:HAS_ITEM]->(p:Product)-[:IN_CATEGORY]->(cat:Category)
WITH c, o, collect({product: p.name, category: cat.name, qty: li.quantity, price: li.unit_price}) AS items,
     sum(li.quantity * li.unit_price) AS order_total
WITH c, count(o) AS orders, sum(order_total) AS revenue, collect(items) AS baskets,
     max(order_total) AS biggest_order, min(order_total) AS smallest_order
WHERE orders >= 2 OR revenue > 500.0
OPTIONAL MATCH (c)-[:LIVES_IN]->(city:City)-[:IN_COUNTRY]->(country:Country)
RETURN c.id AS customer_id, c.name AS customer, city.name AS city, country.code AS country,
       orders, round(revenue * 100) / 100 AS revenue, biggest_order, smallest_order,
       size(reduce(acc = [], b IN baskets | acc + b)) AS line_items,
       CASE WHEN revenue > 5000 THEN 'platinum' WHEN revenue > 1000 THEN 'gold' WHEN revenue > 250 THEN 'silver' ELSE 'bronze' END AS tier,
       [b IN baskets WHERE size(b) > 3 | size(b)] AS large_baskets
ORDER BY revenue DESC, orders DESC, customer ASC
SKIP $offset
LIMIT $page_size
;;
MATCH (author:Researcher {orcid: $orcid})-[:AUTHORED]->(paper:Paper)
WHERE paper.year >= 2015 AND NOT paper.retracted
OPTIONAL MATCH (paper)<-[:CITES]-(citing:Paper)
WITH author, paper, count(DISTINCT citing) AS citations
OPTIONAL MATCH (paper)<-[:AUTHORED]-(coauthor:Researcher)
WHERE coauthor <> author
WITH author, paper, citations, collect(DISTINCT coauthor.name) AS coauthors
ORDER BY citations DESC
WITH author, collect({title: paper.title, year: paper.year, citations: citations, coauthors: coauthors[..5]}) AS papers,
     sum(citations) AS total_citations, count(paper) AS paper_count
RETURN author.name AS name, paper_count, total_citations,
       reduce(h = 0, i IN range(0, size(papers) - 1) | CASE WHEN papers[i].citations > i THEN i + 1 ELSE h END) AS h_index,
       papers[0..10] AS top_papers,
       EXISTS { (author)-[:AFFILIATED_WITH]->(:Institution {country: 'DE'}) } AS german_affiliation,
       COUNT { MATCH (author)-[:REVIEWED]->(r:Paper) WHERE r.year = 2023 RETURN r } AS reviews_2023
UNION
MATCH (author:Researcher {orcid: $orcid})
WHERE NOT EXISTS { (author)-[:AUTHORED]->(:Paper) }
RETURN author.name AS name, 0 AS paper_count, 0 AS total_citations, 0 AS h_index, [] AS top_papers,
       false AS german_affiliation, 0 AS reviews_2023
;;
MATCH (g:Group)
RETURN g.name, [m IN [x IN [y IN g.members WHERE y.active | y.profile] WHERE x.age > 18 | x.name] WHERE m <> '' | toUpper(m)] AS names
;;
MATCH (u:User)
CALL {
  WITH u
  CALL {
    WITH u
    MATCH (u)-[:WROTE]->(p:Post)
    CALL { WITH p MATCH (p)<-[:REPLY_TO]-(c:Comment) RETURN count(c) AS comments }
    RETURN sum(comments) AS total_comments
  }
  RETURN total_comments
}
RETURN u.name, total_comments
;;
MATCH (a:Area)
WHERE COUNT { MATCH (a)-[:HAS]->(b:Block) WHERE COUNT { MATCH (b)-[:HAS]->(h:House) WHERE COUNT { MATCH (h)-[:HAS]->(r:Room) RETURN r } > 3 RETURN h } > 5 RETURN b } > 2
RETURN a.name
;;
MATCH (s:Series) RETURN s.values[s.offsets[1..3][0]..s.offsets[s.len - 1]] AS window, s.values[size(s.values[1..]) - 1] AS last
