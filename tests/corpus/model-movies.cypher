## Valid queries in the style language models write for text-to-Cypher tasks,
## over the movie schema of tests/test_model_queries.py. Each one runs on
## Neo4j 5 and uses only the labels, relationship types (in their declared
## direction) and properties of that schema, so the validator must report no
## error on any of them.
## Format: that of valid.cypher (entries separated by ";;", "##" lines are
## notes). Two kinds of note carry meaning for the test:
##   "## == name" starts a group of related queries, named in failures;
##   "## warns: CODE ..." inside an entry lists the warnings it may get (a
##   disconnected pattern, a scan of every node, an unbounded length); every
##   other entry must get no warning at all.
## == projection aliases in ORDER BY
MATCH (p:Person {name: 'Tom Hanks'})-[:ACTED_IN]->(m:Movie)
RETURN m.title AS title, m.released AS released
ORDER BY released DESC
;;
MATCH (m:Movie)
RETURN m.title AS movie, m.released AS year
ORDER BY year ASC, movie
LIMIT 10
;;
MATCH (p:Person)
RETURN p.name AS name, p.born AS born
ORDER BY born DESC
SKIP 5 LIMIT 5
;;
MATCH (p:Person)-[:DIRECTED]->(m:Movie)
RETURN p.name AS director, m.title AS title
ORDER BY director, title
;;
MATCH (m:Movie)
WHERE m.released >= 2000
RETURN m.title AS title, m.tagline AS tagline
ORDER BY title DESC
;;
MATCH (p:Person)
RETURN p.name AS name
ORDER BY p.born
LIMIT 3
;;
MATCH (m:Movie)
RETURN m.title AS title
ORDER BY m.released DESC, title
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
WHERE u.name = 'Alice'
RETURN m.title AS movie, r.rating AS score
ORDER BY score DESC, movie ASC
;;
MATCH (p:Person)
WHERE p.born IS NOT NULL
RETURN p.name AS name, 2024 - p.born AS ageNow
ORDER BY ageNow DESC
LIMIT 20
;;
MATCH (m:Movie)
RETURN toUpper(m.title) AS shout, size(m.title) AS len
ORDER BY len DESC
LIMIT 5
;;
MATCH (u:User)
RETURN u.name AS ascValue, u.email AS descValue
ORDER BY ascValue ASC, descValue DESC
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie {title: 'The Matrix'})
RETURN p.name AS actor, r.roles AS roles
ORDER BY actor
;;
MATCH (p:Person)
RETURN p.name AS `actor name`, p.born AS `year of birth`
ORDER BY `year of birth` DESC
;;
MATCH (m:Movie)
RETURN DISTINCT m.released AS year
ORDER BY year
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN DISTINCT p.name AS actor
ORDER BY actor
LIMIT 25
;;
MATCH (u:User)-[:FOLLOWS]->(v:User)
RETURN u.name AS follower, v.name AS followed
ORDER BY follower, followed
;;
MATCH (m:Movie)
RETURN DISTINCT m.released
ORDER BY m.released DESC
;;
MATCH (m:Movie)
RETURN m.title AS title, m.released AS year
ORDER BY CASE WHEN m.released IS NULL THEN 1 ELSE 0 END, year DESC
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN *
ORDER BY p.name
LIMIT 10
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN u.name AS user, m.title AS movie, r.rating AS rating
ORDER BY r.at DESC
LIMIT 20
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN DISTINCT p.name AS name
ORDER BY p.name
;;
MATCH (p:Person)
RETURN DISTINCT(p.born) AS born
ORDER BY born
;;
UNWIND ['Tom Hanks', 'Meg Ryan'] AS name
MATCH (p:Person {name: name})
RETURN p.name AS name, p.born AS born
ORDER BY name
;;
## == aggregates, grouping keys and ORDER BY on aggregates
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN p.name AS actor, count(m) AS movies
ORDER BY movies DESC
LIMIT 10
;;
MATCH (m:Movie)<-[:ACTED_IN]-(p:Person)
RETURN m.title AS movie, count(p) AS castSize
ORDER BY castSize DESC, movie
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN m.title AS title, avg(r.rating) AS avgRating, count(r) AS ratings
ORDER BY avgRating DESC
LIMIT 10
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN m.title AS title, round(avg(r.rating), 2) AS averageRating
ORDER BY averageRating DESC
;;
MATCH (m:Movie)-[:IN_GENRE]->(g:Genre)
RETURN g.name AS genre, count(*) AS movieCount
ORDER BY movieCount DESC
;;
MATCH (m:Movie)-[:IN_GENRE]->(g:Genre)
RETURN g.name, count(m) AS n
ORDER BY g.name
;;
MATCH (p:Person)-[:DIRECTED]->(m:Movie)
RETURN p.name, count(m)
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN p.name AS actor, collect(m.title) AS titles, count(*) AS total
ORDER BY total DESC, actor
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN p.name AS actor, collect(DISTINCT m.released) AS years
ORDER BY size(years) DESC
LIMIT 5
;;
MATCH (m:Movie)
RETURN m.released AS year, count(m) AS releases
ORDER BY year DESC
;;
MATCH (m:Movie)
RETURN min(m.released) AS firstYear, max(m.released) AS lastYear, count(*) AS total
;;
MATCH (u:User)-[r:RATED]->(:Movie)
RETURN u.name AS user, sum(r.rating) AS totalScore, avg(r.rating) AS meanScore
ORDER BY totalScore DESC
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN m.title AS title,
       percentileCont(r.rating, 0.5) AS median,
       percentileDisc(r.rating, 0.9) AS p90,
       stDev(r.rating) AS spread,
       stDevP(r.rating) AS populationSpread
ORDER BY median DESC
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN count(DISTINCT p) AS distinctPeople, count(DISTINCT m) AS distinctMovies
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p, count(m) AS orderCount
RETURN p.name AS name, orderCount
ORDER BY orderCount DESC
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)<-[:DIRECTED]-(d:Person)
RETURN d.name AS director, p.name AS actor, count(m) AS collaborations
ORDER BY collaborations DESC
LIMIT 10
;;
MATCH (m:Movie)<-[:ACTED_IN]-(p:Person)
RETURN m.title AS title, collect(p.name)[0..3] AS leadActors
ORDER BY title
;;
MATCH (m:Movie)<-[:ACTED_IN]-(p:Person)
RETURN m.title AS title, head(collect(p.name)) AS firstActor, size(collect(p)) AS actors
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN u.name AS user, max(r.rating) AS best, min(r.rating) AS worst, max(r.rating) - min(r.rating) AS gap
ORDER BY gap DESC
;;
MATCH (m:Movie)
RETURN CASE WHEN m.released < 1990 THEN 'classic'
            WHEN m.released < 2010 THEN 'modern'
            ELSE 'recent' END AS era,
       count(*) AS movies
ORDER BY movies DESC
;;
MATCH (p:Person)
WHERE p.born IS NOT NULL
RETURN (p.born / 10) * 10 AS decade, count(*) AS people
ORDER BY decade
;;
MATCH (m:Movie)-[:IN_GENRE]->(g:Genre)
WITH g.name AS genre, collect(m.title) AS titles
RETURN genre, titles[0] AS example, size(titles) AS movieCount
ORDER BY movieCount DESC
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)
UNWIND r.roles AS role
RETURN role, count(*) AS timesPlayed
ORDER BY timesPlayed DESC
LIMIT 10
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN m.title AS title, [x IN collect(r.rating) WHERE x >= 4] AS goodRatings
;;
MATCH (m:Movie)<-[:ACTED_IN]-(p:Person)
WHERE p.born IS NOT NULL
RETURN m.title AS title, avg(m.released - p.born) AS averageAge
ORDER BY averageAge
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN toUpper(p.name), count(*)
ORDER BY toUpper(p.name)
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN p, count(m) AS movies
ORDER BY p.name
;;
MATCH (m:Movie)-[:IN_GENRE]->(g:Genre)
RETURN g.name AS genre, collect({title: m.title, year: m.released}) AS movies
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH m.released AS year, count(DISTINCT p) AS actors
RETURN year, actors, actors * 1.0 AS ratio
ORDER BY year
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)
WITH p, sum(size(r.roles)) AS roleCount
WHERE roleCount > 1
RETURN p.name AS versatileActor, roleCount
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN p.name AS name, count(*) AS c
ORDER BY c * 2 DESC, toLower(name)
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN p.name AS name, count(*) AS movies
ORDER BY p.name
;;
MATCH (m:Movie)<-[r:RATED]-(:User)
RETURN m.title AS title, CASE WHEN count(r) > 100 THEN 'popular' ELSE 'niche' END AS reach
ORDER BY reach, title
;;
## == WITH chains and WITH ... WHERE
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p, count(m) AS movieCount
WHERE movieCount > 3
RETURN p.name AS actor, movieCount
ORDER BY movieCount DESC
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
WITH m, avg(r.rating) AS avgRating, count(r) AS votes
WHERE votes >= 10 AND avgRating > 4.0
RETURN m.title AS title, avgRating, votes
ORDER BY avgRating DESC
;;
MATCH (p:Person)
WITH p.name AS name
WHERE p.born > 1960
RETURN name
;;
MATCH (m:Movie)
WITH m.title AS title, m.released AS year
WHERE year > 1999
RETURN title, year
ORDER BY year
;;
MATCH (m:Movie)
WITH m
ORDER BY m.released DESC
LIMIT 5
RETURN m.title AS title
;;
MATCH (m:Movie)
WITH m ORDER BY m.released LIMIT 10
MATCH (m)<-[:ACTED_IN]-(p:Person)
RETURN m.title, collect(p.name) AS cast
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p, collect(m) AS movies
WHERE size(movies) >= 2
UNWIND movies AS movie
RETURN p.name AS actor, movie.title AS title
;;
MATCH (p:Person)
WITH p, 2024 - p.born AS age
WHERE age >= 50
RETURN p.name AS name, age
ORDER BY age DESC
;;
MATCH (u:User)
WITH u.name AS isActive, u.email AS notes
WHERE notes IS NOT NULL
RETURN isActive, notes
;;
MATCH (m:Movie)
WITH DISTINCT m.released AS year
WHERE year IS NOT NULL
RETURN year ORDER BY year
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH DISTINCT p
RETURN count(p) AS actors
;;
MATCH (p:Person)-[:DIRECTED]->(m:Movie)
WITH p, m
ORDER BY m.released
WITH p, collect(m.title) AS films
RETURN p.name AS director, films[0] AS debut, films[-1] AS latest
;;
MATCH (m:Movie)
WITH count(m) AS total
MATCH (m:Movie)-[:IN_GENRE]->(g:Genre)
WITH g, total, count(m) AS n
RETURN g.name AS genre, round(100.0 * n / total, 1) AS percentage
ORDER BY percentage DESC
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
WITH u, m, r.rating AS rating
WHERE rating >= 4
WITH u, collect(m.title) AS liked
RETURN u.name AS user, liked, size(liked) AS likedCount
ORDER BY likedCount DESC
;;
WITH ['The Matrix', 'Top Gun', 'Cast Away'] AS wanted
MATCH (m:Movie)
WHERE m.title IN wanted
RETURN m.title, m.released
;;
WITH 1990 AS fromYear, 1999 AS toYear
MATCH (m:Movie)
WHERE fromYear <= m.released <= toYear
RETURN m.title AS title
;;
MATCH (p:Person {name: 'Keanu Reeves'})
WITH p
MATCH (p)-[:ACTED_IN]->(m:Movie)<-[:ACTED_IN]-(coActor:Person)
RETURN DISTINCT coActor.name AS coActor
ORDER BY coActor
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p, count(m) AS movies
ORDER BY movies DESC
LIMIT 1
RETURN p.name AS busiestActor, movies
;;
MATCH (p:Person)
WITH p, p.name AS name
WHERE name STARTS WITH 'A'
RETURN p.born AS born, name
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p, count(m) AS movies
ORDER BY p.born, movies DESC
RETURN p.name AS name, movies
;;
MATCH (p:Person)
WITH p.name AS name
ORDER BY p.born DESC
LIMIT 5
RETURN name
;;
MATCH (p:Person)
WITH *
RETURN p.name AS name
;;
MATCH (p:Person)
WITH p AS person
MATCH (person)-[:ACTED_IN]->(movie:Movie)
RETURN person.name AS name, collect(movie.title) AS titles
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p, m
ORDER BY m.released DESC
RETURN p.name AS actor, collect(m.title)[0] AS latestMovie
ORDER BY actor
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
WITH u, r, m
ORDER BY r.at DESC
WITH u, collect(m.title)[..3] AS recentTitles, collect(r.rating)[..3] AS recentRatings
RETURN u.name AS user, recentTitles, recentRatings
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p, count(*) AS movies
WHERE p.born > 1960 AND movies > 1
RETURN p.name AS name, movies
;;
MATCH (u:User)-[:FOLLOWS]->(f:User)
WITH u, count(f) AS following
MATCH (u)<-[:FOLLOWS]-(g:User)
WITH u, following, count(g) AS followers
RETURN u.name AS user, followers, following, toFloat(followers) / CASE WHEN following = 0 THEN 1 ELSE following END AS ratio
ORDER BY ratio DESC
;;
## == OPTIONAL MATCH, UNWIND and comprehensions
MATCH (p:Person)
OPTIONAL MATCH (p)-[:DIRECTED]->(m:Movie)
RETURN p.name AS name, count(m) AS directed
ORDER BY directed DESC
;;
MATCH (m:Movie)
OPTIONAL MATCH (m)<-[r:RATED]-(:User)
RETURN m.title AS title, coalesce(avg(r.rating), 0) AS rating
ORDER BY rating DESC
;;
MATCH (m:Movie {title: 'The Matrix'})
OPTIONAL MATCH (m)-[:IN_GENRE]->(g:Genre)
RETURN m.title, collect(g.name) AS genres
;;
MATCH (u:User {id: 42})
OPTIONAL MATCH (u)-[:FOLLOWS]->(f:User)
OPTIONAL MATCH (f)-[r:RATED]->(m:Movie)
RETURN u.name AS user, f.name AS friend, collect(m.title) AS friendMovies
;;
MATCH (p:Person)
OPTIONAL MATCH (p)-[:ACTED_IN]->(m:Movie)
WITH p, count(m) AS acted
WHERE acted = 0
RETURN p.name AS neverActed
;;
UNWIND ['Action', 'Drama', 'Comedy'] AS genreName
MATCH (g:Genre {name: genreName})<-[:IN_GENRE]-(m:Movie)
RETURN genreName, count(m) AS movies
;;
UNWIND range(1990, 2000) AS year
OPTIONAL MATCH (m:Movie {released: year})
RETURN year, count(m) AS releases
ORDER BY year
;;
UNWIND $titles AS title
MATCH (m:Movie {title: title})
RETURN m.title AS movie, m.released AS released
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)
UNWIND r.roles AS role
WITH p, role
WHERE role CONTAINS 'Agent'
RETURN p.name AS actor, collect(role) AS roles
;;
MATCH (p:Person)
RETURN p.name AS name,
       [(p)-[:ACTED_IN]->(m:Movie) | m.title] AS movies
;;
MATCH (p:Person)
RETURN p.name AS name,
       [(p)-[:ACTED_IN]->(m:Movie) WHERE m.released > 2000 | m.title + ' (' + toString(m.released) + ')'] AS recent
;;
MATCH (p:Person)
RETURN p.name AS name, size([(p)-[:DIRECTED]->(:Movie) | 1]) AS directedCount
ORDER BY directedCount DESC
;;
MATCH (m:Movie)
RETURN m.title AS title, [(m)-[:IN_GENRE]->(g:Genre) | g.name][0] AS mainGenre
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
WITH u, collect(r.rating) AS ratings
RETURN u.name AS user, [x IN ratings WHERE x > 3 | x * 2] AS doubled,
       reduce(total = 0, x IN ratings | total + x) AS sumRatings
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p, collect(m.released) AS years
RETURN p.name AS actor,
       reduce(latest = 0, y IN years | CASE WHEN y > latest THEN y ELSE latest END) AS lastYear
;;
WITH [1, 2, 3, 4, 5] AS numbers
RETURN [n IN numbers WHERE n % 2 = 0] AS evens, [n IN numbers | n ^ 2] AS squares
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)
WHERE any(role IN r.roles WHERE role STARTS WITH 'Dr')
RETURN p.name AS actor, m.title AS movie
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)
WHERE all(role IN r.roles WHERE size(role) > 3)
RETURN p.name, r.roles
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)
WHERE none(role IN r.roles WHERE role = 'Himself')
RETURN p.name, m.title
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)
WHERE single(role IN r.roles WHERE role CONTAINS 'Neo')
RETURN p.name, m.title
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
WITH u, collect(r.rating) AS ratings
WHERE all(x IN ratings WHERE x >= 3)
RETURN u.name AS generousUser
;;
MATCH (p:Person {name: 'Tom Hanks'})
RETURN {name: p.name, born: p.born, movies: [(p)-[:ACTED_IN]->(m:Movie) | m.title]} AS profile
;;
MATCH (p:Person)
RETURN p.name AS name,
       [x IN [(p)-[:ACTED_IN]->(m:Movie) | m] WHERE x.released > 2000 | x.title] AS recent
;;
## == EXISTS, COUNT and COLLECT subqueries
MATCH (p:Person)
WHERE EXISTS { (p)-[:DIRECTED]->(:Movie) }
RETURN p.name AS director
;;
MATCH (p:Person)
WHERE NOT EXISTS { (p)-[:ACTED_IN]->(:Movie) }
RETURN p.name AS name
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WHERE EXISTS { (p)-[:DIRECTED]->(m) }
RETURN p.name AS actorDirector, m.title AS movie
;;
MATCH (m:Movie)
WHERE EXISTS { (m)-[:IN_GENRE]->(:Genre {name: 'Drama'}) }
RETURN m.title
;;
MATCH (p:Person)
RETURN p.name AS name, COUNT { MATCH (p)-[:ACTED_IN]->(m:Movie) } AS movieCount
ORDER BY movieCount DESC
;;
MATCH (p:Person)
WHERE COUNT { MATCH (p)-[:ACTED_IN]->(:Movie) } > 5
RETURN p.name
;;
MATCH (m:Movie)
RETURN m.title AS title,
       COUNT { MATCH (m)<-[r:RATED]-(u:User) WHERE r.rating >= 4 } AS goodRatings
;;
MATCH (p:Person)
RETURN p.name AS name,
       COLLECT { MATCH (p)-[:ACTED_IN]->(m:Movie) RETURN m.title ORDER BY m.released } AS filmography
;;
MATCH (m:Movie)
RETURN m.title,
       COLLECT { MATCH (m)<-[:ACTED_IN]-(a:Person) RETURN a.name ORDER BY a.name LIMIT 3 } AS topCast
;;
MATCH (u:User)
WHERE COUNT { MATCH (u)-[:FOLLOWS]->(:User) } >= 10
RETURN u.name AS influencer
;;
MATCH (p:Person)
RETURN p.name AS name,
       COUNT { MATCH (p)-[:ACTED_IN]->(m:Movie) RETURN m
               UNION
               MATCH (p)-[:DIRECTED]->(m:Movie) RETURN m } AS involvedIn
;;
MATCH (m:Movie)
WITH m, COUNT { MATCH (m)<-[:ACTED_IN]-(:Person) } AS castSize
WHERE castSize > 2
RETURN m.title AS title, castSize
ORDER BY castSize DESC
;;
MATCH (u:User)
RETURN u.name AS user,
       COLLECT { MATCH (u)-[r:RATED]->(m:Movie) WHERE r.rating = 5 RETURN m.title } AS favourites
;;
MATCH (p:Person)
RETURN p.name AS name, EXISTS { (p)-[:DIRECTED]->(:Movie) } AS isDirector
ORDER BY isDirector DESC, name
;;
MATCH (p:Person)
RETURN p.name AS name,
       COUNT { MATCH (p)-[:ACTED_IN]->(m:Movie) WHERE m.released > p.born + 30 } AS laterRoles
;;
MATCH (p:Person)
RETURN p.name AS name,
       COLLECT { MATCH (p)-[:ACTED_IN]->(m:Movie) RETURN m.title
                 UNION
                 MATCH (p)-[:DIRECTED]->(m:Movie) RETURN m.title } AS titles
;;
MATCH (g:Genre)
RETURN g.name AS genre,
       [m IN COLLECT { MATCH (g)<-[:IN_GENRE]-(x:Movie) RETURN x } | m.title][0..5] AS sample
;;
MATCH (m:Movie)
WHERE m.title IN COLLECT { MATCH (:User)-[r:RATED]->(x:Movie) WHERE r.rating = 5 RETURN x.title }
RETURN m.title
;;
MATCH (m:Movie)
RETURN m.title AS title, COUNT { MATCH (m)<-[:RATED]-(:User) } AS votes
ORDER BY votes DESC, title
LIMIT 10
;;
MATCH (g:Genre)
WHERE size(COLLECT { MATCH (g)<-[:IN_GENRE]-(m:Movie) RETURN m.title }) > 10
RETURN g.name AS bigGenre
;;
## == CALL subqueries
CALL {
  MATCH (m:Movie)
  RETURN m
  ORDER BY m.released DESC
  LIMIT 5
}
RETURN m.title AS title
;;
MATCH (p:Person)
CALL {
  WITH p
  MATCH (p)-[:ACTED_IN]->(m:Movie)
  RETURN count(m) AS movieCount
}
RETURN p.name AS name, movieCount
ORDER BY movieCount DESC
;;
CALL {
  MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
  RETURN p.name AS name, 'actor' AS role
  UNION
  MATCH (p:Person)-[:DIRECTED]->(m:Movie)
  RETURN p.name AS name, 'director' AS role
}
RETURN role, count(name) AS people
;;
MATCH (p:Person)
CALL {
  WITH p
  MATCH (p)-[:ACTED_IN]->(m:Movie)
  RETURN m
  UNION
  WITH p
  MATCH (p)-[:DIRECTED]->(m:Movie)
  RETURN m
}
RETURN p.name AS person, collect(DISTINCT m.title) AS movies
;;
MATCH (u:User)
CALL {
  WITH u
  MATCH (u)-[r:RATED]->(m:Movie)
  RETURN m.title AS topMovie
  ORDER BY r.rating DESC
  LIMIT 1
}
RETURN u.name AS user, topMovie
;;
CALL {
  MATCH (m:Movie) RETURN count(m) AS movies
}
CALL {
  MATCH (p:Person) RETURN count(p) AS people
}
RETURN movies, people
;;
MATCH (g:Genre)
CALL {
  WITH g
  MATCH (g)<-[:IN_GENRE]-(m:Movie)<-[r:RATED]-(:User)
  RETURN avg(r.rating) AS genreRating
}
RETURN g.name AS genre, genreRating
ORDER BY genreRating DESC
;;
MATCH (u:User)
CALL {
  WITH u
  MATCH (u)-[r:RATED]->(:Movie)
  WHERE r.rating < 2
  DELETE r
}
RETURN count(u) AS usersCleaned
;;
CALL {
  MATCH (m:Movie) WHERE m.released < 1980 RETURN m.title AS title
  UNION ALL
  MATCH (m:Movie) WHERE m.released > 2015 RETURN m.title AS title
}
RETURN title
ORDER BY title
;;
MATCH (p:Person)
CALL {
  WITH p
  CALL {
    WITH p
    MATCH (p)-[:ACTED_IN]->(m:Movie)
    RETURN count(m) AS acted
  }
  MATCH (p)-[:DIRECTED]->(d:Movie)
  RETURN acted, count(d) AS directed
}
RETURN p.name AS name, acted, directed
ORDER BY acted + directed DESC
;;
MATCH (u:User)
CALL {
  WITH u
  MATCH (u)-[r:RATED]->(m:Movie)
  WHERE EXISTS { (m)-[:IN_GENRE]->(:Genre {name: 'Horror'}) }
  RETURN count(r) AS horrorRatings
}
RETURN u.name AS user, horrorRatings
;;
MATCH (p:Person)
CALL {
  MATCH (m:Movie) RETURN m.title AS label
  UNION
  MATCH (g:Genre) RETURN g.name AS label
}
RETURN p.name AS person, collect(label)[0] AS anyLabel
;;
MATCH (m:Movie)
CALL {
  WITH m
  FOREACH (g IN ['Classic'] |
    MERGE (genre:Genre {name: g})
    MERGE (m)-[:IN_GENRE]->(genre))
}
RETURN count(m) AS tagged
;;
## == UNION at the top level
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
RETURN p.name AS name, m.title AS title
UNION
MATCH (p:Person)-[:DIRECTED]->(m:Movie)
RETURN p.name AS name, m.title AS title
;;
MATCH (p:Person) RETURN p.name AS name
UNION ALL
MATCH (u:User) RETURN u.name AS name
;;
MATCH (m:Movie) WHERE m.released < 1990 RETURN m.title AS title, 'old' AS era
UNION
MATCH (m:Movie) WHERE m.released >= 1990 RETURN m.title AS title, 'new' AS era
;;
## == updates: CREATE, MERGE, SET, REMOVE, DELETE, FOREACH
CREATE (m:Movie {title: 'Dune', released: 2021, tagline: 'Fear is the mind-killer.'})
RETURN m
;;
CREATE (p:Person {name: 'Denis Villeneuve', born: 1967})
RETURN p.name AS created
;;
MATCH (p:Person {name: 'Denis Villeneuve'})
MATCH (m:Movie {title: 'Dune'})
CREATE (p)-[:DIRECTED]->(m)
;;
MATCH (p:Person {name: 'Timothee Chalamet'}), (m:Movie {title: 'Dune'})
MERGE (p)-[r:ACTED_IN]->(m)
SET r.roles = ['Paul Atreides']
RETURN p.name, r.roles, m.title
## warns: W101
;;
MERGE (p:Person {name: 'Keanu Reeves'})
ON CREATE SET p.born = 1964, p.age = 60
ON MATCH SET p.age = p.age + 1
RETURN p
;;
MERGE (g:Genre {name: 'Science Fiction'})
RETURN g
;;
MERGE (u:User {id: $userId})
ON CREATE SET u.name = $name, u.email = $email
WITH u
MATCH (m:Movie {title: $title})
MERGE (u)-[r:RATED]->(m)
ON CREATE SET r.rating = $rating, r.at = datetime()
ON MATCH SET r.rating = $rating, r.at = datetime()
RETURN u.name, m.title, r.rating
;;
MATCH (m:Movie {title: 'The Matrix'})
SET m.tagline = 'Welcome to the Real World', m.released = 1999
RETURN m
;;
MATCH (p:Person {name: 'Carrie-Anne Moss'})
SET p += {born: 1967, age: 57}
RETURN p
;;
MATCH (u:User {id: 7})
SET u = {id: 7, name: 'Grace', email: 'grace@example.com'}
RETURN u
;;
MATCH (p:Person)
WHERE p.born IS NULL
REMOVE p.age
RETURN count(p) AS updated
;;
MATCH (m:Movie {title: 'Old Title'})
SET m.title = 'New Title'
RETURN m.title AS newTitle
;;
MATCH (u:User)-[f:FOLLOWS]->(v:User)
WHERE f.since < date('2015-01-01')
DELETE f
;;
MATCH (m:Movie {title: 'Dune'})
DETACH DELETE m
;;
MATCH (u:User {id: 1})-[r:RATED]->(m:Movie)
WHERE r.rating IS NULL
DELETE r
RETURN count(*) AS removedRatings
;;
FOREACH (name IN ['Action', 'Drama', 'Thriller'] |
  MERGE (:Genre {name: name}))
;;
MATCH (m:Movie {title: 'Dune'})
FOREACH (genre IN ['Science Fiction', 'Adventure'] |
  MERGE (g:Genre {name: genre})
  MERGE (m)-[:IN_GENRE]->(g))
;;
MATCH (p:Person {name: 'Keanu Reeves'})
FOREACH (title IN ['John Wick', 'Speed'] |
  MERGE (m:Movie {title: title})
  MERGE (p)-[r:ACTED_IN]->(m)
  SET r.roles = coalesce(r.roles, []))
;;
UNWIND $movies AS row
MERGE (m:Movie {title: row.title})
SET m.released = row.released, m.tagline = row.tagline
;;
UNWIND $ratings AS row
MATCH (u:User {id: row.userId})
MATCH (m:Movie {title: row.title})
MERGE (u)-[r:RATED]->(m)
SET r += {rating: row.rating, at: datetime()}
;;
UNWIND [{name: 'Ann', born: 1980}, {name: 'Bob', born: 1975}] AS person
CREATE (p:Person)
SET p = person
RETURN p.name
;;
MATCH (a:User {id: $from}), (b:User {id: $to})
MERGE (a)-[f:FOLLOWS]->(b)
ON CREATE SET f.since = date()
RETURN a.name, b.name, f.since
## warns: W101
;;
CREATE (u:User {id: 100, name: 'Zoe', email: 'zoe@example.com'})-[:FOLLOWS {since: date('2024-05-01')}]->(v:User {id: 101, name: 'Yan'})
RETURN u, v
;;
MATCH (m:Movie)
WHERE m.tagline IS NULL
SET m.tagline = 'No tagline'
WITH m
RETURN count(m) AS patched
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)
WHERE size(r.roles) = 0
SET r.roles = ['Unknown']
;;
MATCH (m:Movie)
WHERE m.released IS NOT NULL
SET m.released = toInteger(m.released)
;;
MATCH (m:Movie)<-[r:RATED]-(:User)
WITH m, avg(r.rating) AS avgRating
SET m.tagline = 'Rated ' + toString(round(avgRating, 1))
RETURN m.title, m.tagline
;;
MATCH (u:User {id: $id})
FOREACH (ignored IN CASE WHEN $email IS NOT NULL THEN [1] ELSE [] END |
  SET u.email = $email)
RETURN u
;;
UNWIND $rows AS row
WITH row
WHERE row.title IS NOT NULL
MERGE (m:Movie {title: row.title})
ON CREATE SET m.released = toInteger(row.year)
RETURN count(m) AS imported
;;
MATCH (a:User {id: 1}), (b:User {id: 2})
CREATE (a)-[:FOLLOWS {since: date()}]->(b)
## warns: W101
;;
MATCH (m:Movie)
SET m:Movie
RETURN count(m) AS touched
;;
MATCH (u:User)
WHERE NOT EXISTS { (u)-[:RATED]->(:Movie) }
DETACH DELETE u
;;
MATCH (a:User {id: $a})
MATCH (b:User {id: $b})
MERGE (a)-[f:FOLLOWS]->(b)
ON CREATE SET f += {since: date()}
ON MATCH SET f = {since: f.since}
;;
MATCH (u:User {id: $id})
SET u += $props
RETURN u
;;
MATCH (u:User)
SET u.name = toString(COUNT { MATCH (u)-[:RATED]->(:Movie) }) + ' ratings'
;;
MATCH (u:User {id: $id})-[r:RATED]->(:Movie)
WITH u, collect(r) AS ratings
FOREACH (x IN ratings | DELETE x)
RETURN u.name
;;
MATCH path = (p:Person {name: 'Tom Hanks'})-[:ACTED_IN]->(m:Movie)<-[:ACTED_IN]-(q:Person)
FOREACH (n IN [x IN nodes(path) WHERE x.born IS NULL] | REMOVE n.age)
;;
## == functions on strings, numbers, lists and graph elements
MATCH (m:Movie)
WHERE toLower(m.title) CONTAINS toLower($search)
RETURN m.title AS title
;;
MATCH (p:Person)
RETURN split(p.name, ' ')[0] AS firstName, last(split(p.name, ' ')) AS lastName
;;
MATCH (p:Person)
RETURN left(p.name, 1) AS initial, count(*) AS people
ORDER BY initial
;;
MATCH (m:Movie)
RETURN substring(m.tagline, 0, 20) + '...' AS teaser, right(m.title, 3) AS suffix
;;
MATCH (m:Movie)
RETURN replace(m.title, ' ', '_') AS slug, reverse(m.title) AS backwards, trim(m.tagline) AS tagline
;;
MATCH (p:Person)
RETURN ltrim(p.name) AS l, rtrim(p.name) AS r, btrim(p.name) AS b
;;
MATCH (p:Person)
WHERE char_length(p.name) > 12
RETURN p.name, character_length(p.name) AS length
;;
MATCH (m:Movie)
RETURN m.title AS title, coalesce(m.tagline, 'no tagline') AS tagline, size(m.title) AS titleLength
;;
MATCH (m:Movie)
RETURN m.title, toString(m.released) AS yearText, toInteger('1999') = m.released AS isNinetyNine
;;
MATCH (m:Movie)
RETURN toStringOrNull(m.released) AS y, toIntegerOrNull(m.tagline) AS n, toFloatOrNull(m.title) AS f, toBooleanOrNull(m.tagline) AS b
;;
RETURN toFloat('3.5') AS f, toBoolean('true') AS b, toInteger(3.9) AS i
;;
MATCH (m:Movie)
RETURN valueType(m.released) AS kind, count(*) AS movies
;;
MATCH (m:Movie)
WHERE NOT isEmpty(m.tagline)
RETURN m.title
;;
MATCH (m:Movie)
WHERE m.title STARTS WITH 'The' AND NOT m.title ENDS WITH 's'
RETURN m.title
;;
MATCH (p:Person)
WHERE p.name =~ '(?i)tom.*'
RETURN p.name
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN m.title AS title, abs(r.rating - 3) AS distanceFromMiddle, ceil(r.rating) AS up, floor(r.rating) AS down, sign(r.rating - 3) AS direction
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN sqrt(r.rating) AS root, exp(r.rating) AS e1, log(r.rating) AS ln, log10(r.rating) AS lg
;;
RETURN pi() AS pi, e() AS e, sin(pi() / 2) AS one, cos(0) AS alsoOne, tan(0.5) AS t, atan2(1, 1) AS quarter, degrees(pi()) AS halfTurn, radians(180) AS rad
;;
RETURN asin(0.5) AS a, acos(0.5) AS b, atan(1) AS c, cot(1) AS d, haversin(0.5) AS h, isNaN(0.0 / 0.0) AS nan
;;
MATCH (m:Movie)
RETURN m.title AS title
ORDER BY rand()
LIMIT 5
;;
RETURN range(1, 10) AS oneToTen, range(0, 100, 25) AS quarters, reverse([1, 2, 3]) AS back
;;
WITH ['Neo', 'Trinity', 'Morpheus'] AS names
RETURN head(names) AS first, tail(names) AS rest, last(names) AS final, size(names) AS n
;;
MATCH (p:Person {name: 'Tom Hanks'})
RETURN id(p) AS internalId, elementId(p) AS elementId, labels(p) AS labels, keys(p) AS keys, properties(p) AS props
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)
RETURN type(r) AS relType, startNode(r).name AS actor, endNode(r).title AS movie
LIMIT 10
;;
MATCH (p:Person)-[r]->(m:Movie)
RETURN type(r) AS relationship, count(*) AS total
ORDER BY total DESC
;;
MATCH (p:Person)-[r:ACTED_IN|DIRECTED]->(m:Movie)
WHERE m.title = 'Unforgiven'
RETURN p.name AS person, type(r) AS how
;;
MATCH (m:Movie)
RETURN m.title AS title, [w IN split(m.title, ' ') | toLower(w)] AS words
;;
RETURN randomUUID() AS uuid, timestamp() AS now
;;
RETURN toIntegerList(['1', '2']) AS ints, toFloatList(['1.5']) AS floats, toStringList([1, 2]) AS strings, toBooleanList(['true']) AS bools
;;
MATCH (p:Person)-[r:ACTED_IN|DIRECTED]->(m:Movie)
RETURN p.name AS person, type(r) AS how, r.roles AS roles
;;
MATCH (p:Person)
WHERE id(p) = $nodeId OR elementId(p) = $elementId
RETURN p
;;
## == temporal values
MATCH (u:User)-[r:RATED]->(m:Movie)
WHERE r.at >= datetime() - duration('P30D')
RETURN u.name AS user, m.title AS movie, r.at AS ratedAt
ORDER BY ratedAt DESC
;;
MATCH (u:User)-[f:FOLLOWS]->(v:User)
RETURN u.name AS follower, v.name AS followed, duration.between(f.since, date()).years AS yearsFollowing
ORDER BY yearsFollowing DESC
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN date.truncate('month', r.at) AS month, count(*) AS ratings
ORDER BY month
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
WHERE date(r.at) = date()
RETURN count(*) AS ratedToday
;;
MATCH (u:User)-[f:FOLLOWS]->(v:User)
WHERE f.since >= date('2023-01-01') AND f.since < date('2024-01-01')
RETURN u.name, v.name, f.since
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
WHERE r.at.year = 2024
RETURN r.at.month AS month, count(*) AS ratings
ORDER BY month
;;
RETURN date() AS today, datetime() AS now, time() AS t, localtime() AS lt, localdatetime() AS ldt
;;
RETURN date({year: 2024, month: 2, day: 29}) AS leapDay, datetime('2024-01-01T12:00:00Z') AS noon, duration({days: 14, hours: 2}) AS span
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN u.name AS user, duration.inDays(min(r.at), max(r.at)).days AS activeDays
;;
RETURN datetime.fromepochmillis(1700000000000) AS fromMillis, datetime.truncate('day', datetime()) AS midnight, date.statement() AS statementDay
;;
MATCH (p:Person)
WHERE p.born IS NOT NULL
RETURN p.name AS name, date().year - p.born AS age
ORDER BY age DESC
LIMIT 10
;;
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN u.name AS user, duration.inMonths(min(r.at), max(r.at)).months AS months, duration.inSeconds(min(r.at), max(r.at)).seconds AS seconds
;;
RETURN datetime.fromepoch(1700000000, 0) AS t, localdatetime.truncate('hour', localdatetime()) AS h, time.truncate('minute', time()) AS m
;;
## == paths and variable-length relationships
MATCH path = (u:User {name: 'Alice'})-[:FOLLOWS*1..3]->(v:User)
RETURN v.name AS reachable, length(path) AS hops
ORDER BY hops
;;
MATCH path = shortestPath((a:Person {name: 'Kevin Bacon'})-[*..6]-(b:Person {name: 'Tom Hanks'}))
RETURN length(path) AS degrees, [n IN nodes(path) | coalesce(n.name, n.title)] AS chain
;;
MATCH path = allShortestPaths((a:User {id: 1})-[:FOLLOWS*..5]->(b:User {id: 2}))
RETURN [r IN relationships(path) | r.since] AS sinceDates, length(path) AS hops
;;
MATCH (u:User {id: 1})-[:FOLLOWS*2]->(fof:User)
WHERE NOT EXISTS { (u)-[:FOLLOWS]->(fof) } AND u <> fof
RETURN DISTINCT fof.name AS suggestion
;;
MATCH p = (a:Person)-[:ACTED_IN]->(m:Movie)<-[:DIRECTED]-(d:Person)
WHERE a.name = 'Clint Eastwood'
RETURN nodes(p) AS ns, relationships(p) AS rs, length(p) AS len
;;
MATCH (u:User)-[:FOLLOWS*]->(v:User)
WHERE u.id = 1
RETURN count(DISTINCT v) AS network
## warns: W202
;;
MATCH path = (a:User)-[:FOLLOWS*1..4]->(a)
RETURN a.name AS user, length(path) AS cycleLength
LIMIT 10
;;
MATCH path = (a:Person {name: 'Tom Hanks'})-[:ACTED_IN*..4]-(b:Person)
RETURN b.name AS connected, reduce(s = '', n IN nodes(path) | s + coalesce(n.name, n.title) + ' > ') AS trail
LIMIT 10
;;
MATCH (a:User {id: 1})-[rs:FOLLOWS*1..3]->(b:User)
WHERE all(r IN rs WHERE r.since > date('2020-01-01'))
RETURN b.name AS reachable, size(rs) AS hops
;;
MATCH (a:Person {name: 'Kevin Bacon'})
MATCH (b:Person {name: 'Al Pacino'})
MATCH path = shortestPath((a)-[*..10]-(b))
RETURN length(path) AS hops
;;
## == recommendations and multi-hop patterns
MATCH (u:User {id: $userId})-[r1:RATED]->(m:Movie)<-[r2:RATED]-(other:User)-[r3:RATED]->(rec:Movie)
WHERE r1.rating >= 4 AND r2.rating >= 4 AND r3.rating >= 4
  AND NOT EXISTS { (u)-[:RATED]->(rec) }
RETURN rec.title AS recommendation, count(DISTINCT other) AS supporters
ORDER BY supporters DESC
LIMIT 10
;;
MATCH (m:Movie {title: 'The Matrix'})-[:IN_GENRE]->(g:Genre)<-[:IN_GENRE]-(similar:Movie)
WHERE similar <> m
RETURN similar.title AS title, count(g) AS sharedGenres
ORDER BY sharedGenres DESC
LIMIT 5
;;
MATCH (a:Person)-[:ACTED_IN]->(m:Movie)<-[:ACTED_IN]-(b:Person)
WHERE a.name < b.name
RETURN a.name AS first, b.name AS second, count(m) AS together
ORDER BY together DESC
LIMIT 10
;;
MATCH (u:User {name: 'Alice'})-[:FOLLOWS]->(f:User)-[r:RATED]->(m:Movie)
WHERE r.rating = 5
RETURN m.title AS movie, collect(f.name) AS fans
ORDER BY size(fans) DESC
;;
MATCH (d:Person)-[:DIRECTED]->(m:Movie)<-[:ACTED_IN]-(d)
RETURN d.name AS actorDirector, collect(m.title) AS movies
;;
MATCH (u:User)-[r:RATED]->(m:Movie)-[:IN_GENRE]->(g:Genre)
WITH u, g, avg(r.rating) AS genreScore
ORDER BY genreScore DESC
WITH u, collect(g.name)[0] AS favouriteGenre
RETURN u.name AS user, favouriteGenre
;;
MATCH (m:Movie)<-[:RATED]-(u:User)
WITH m, count(u) AS audience
WHERE audience > 100
MATCH (m)<-[:DIRECTED]-(d:Person)
RETURN d.name AS director, collect(m.title) AS hits, sum(audience) AS totalAudience
ORDER BY totalAudience DESC
;;
MATCH (p:Person {name: 'Tom Hanks'})
MATCH (p)-[r]->(m)
RETURN type(r) AS rel, m
;;
MATCH (m:Movie {title: 'Cast Away'})
OPTIONAL MATCH (m)<-[:ACTED_IN]-(a)
RETURN m.title, collect(a.name) AS cast
;;
MATCH (p:Person)
WITH p
MATCH (p)-[r]->(x)
RETURN p.name, type(r), count(x) AS targets
;;
MATCH (a:Person)-[:ACTED_IN]->(m:Movie), (m)<-[:DIRECTED]-(d:Person)
RETURN a.name AS actor, d.name AS director, m.title AS movie
;;
MATCH (a:User {id: 1})
MATCH (b:User {id: 2})
MATCH (a)-[:FOLLOWS]->(x:User), (b)-[:FOLLOWS]->(x)
RETURN x.name AS commonFollowee
;;
## == case, comments, parameters and other surface forms
MATCH (u:User)-[r:RATED]->(m:Movie)
RETURN m.title AS title,
       CASE
         WHEN r.rating >= 4 THEN 'positive'
         WHEN r.rating >= 2 THEN 'neutral'
         ELSE 'negative'
       END AS sentiment
;;
MATCH (m:Movie)
RETURN m.title, CASE m.released WHEN 1999 THEN 'Matrix year' WHEN 2000 THEN 'Millennium' ELSE 'Other' END AS label
;;
MATCH (p:Person)
RETURN p.name AS name, CASE WHEN p.born IS NULL THEN 'unknown' ELSE toString(p.born) END AS born
;;
// Actors born before 1960, oldest first
MATCH (p:Person)
WHERE p.born < 1960 // the year is an integer
RETURN p.name AS name, p.born AS born
ORDER BY born
;;
/* Movies with their directors */
MATCH (d:Person)-[:DIRECTED]->(m:Movie)
RETURN m.title AS movie, d.name AS director;
;;
match (p:Person)-[:ACTED_IN]->(m:Movie)
where m.released > $year
return p.name as actor, m.title as movie
order by movie
limit $limit
;;
MATCH (m:Movie)
WHERE m.released IN [1999, 2003] OR m.title IN $extraTitles
RETURN m.title
;;
MATCH (m:Movie)
RETURN m.title
SKIP $offset
LIMIT toInteger($pageSize)
;;
MATCH (p:`Person`)-[:`ACTED_IN`]->(m:`Movie`)
RETURN p.`name` AS `actor`, m.`title` AS title
ORDER BY `actor`
;;
MATCH (`the person`:Person)
RETURN `the person`.name AS name, `the person`.born AS born
;;
MATCH (m:Movie)
WHERE m.released % 10 = 0 XOR m.title STARTS WITH 'A'
RETURN m.title
;;
MATCH (p:Person)
WHERE p.born >= 1950 AND p.born < 1960 OR p.name = 'Tom Hanks'
RETURN p.name
;;
MATCH (m:Movie {released: 1999})
RETURN m.title AS title, m.released AS year;
;;
MATCH (m:Movie)
RETURN m
LIMIT 25
;;
MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)
RETURN p, r, m
LIMIT 50
;;
MATCH (u:User)
WHERE u.email ENDS WITH '@example.com'
RETURN u.id AS id, u.name AS name, u.email AS email
ORDER BY id
;;
MATCH (m:Movie)
WITH m, m.released AS byYear, m.title AS inTitle, m.tagline AS asTagline
RETURN byYear, inTitle, asTagline, m.title AS endTitle
ORDER BY byYear
;;
MATCH (m:Movie)
RETURN m.title AS title, m.released AS limitValue, m.tagline AS setNote, m.title AS matchTitle
ORDER BY limitValue
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p, collect(m) AS allMovies, count(m) AS anyCount
RETURN p.name, size(allMovies) AS existsCount, anyCount AS countries
;;
MATCH (m:Movie)
RETURN m.title AS title, m.released > 2000 AS isRecent, m.released < 1980 AS isOld, m.tagline IS NULL AS isMissing
;;
MATCH (p:Person)
WHERE p.name IS NOT NULL AND NOT p.name STARTS WITH 'The' AND p.born IN range(1950, 1970)
RETURN p.name, p.born
ORDER BY p.born, p.name
;;
MATCH (p:Person {name: 'Zoë Saldaña'})-[:ACTED_IN]->(m:Movie)
RETURN m.title AS title, '★ ' + m.title + ' — 東京' AS decorated
;;
MATCH (m:Movie)
WHERE NOT m.title IN ['The Matrix', 'Speed'] AND m.tagline <> '' AND m.released <> 0
RETURN m.title AS title, -m.released AS negated, m.released % 100 AS shortYear, 2 ^ 3 AS eight, 0x1F AS hex
;;
## == names that begin with a keyword
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH collect(DISTINCT p) AS distinctPeople
RETURN size(distinctPeople) AS actors
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p, collect(DISTINCT m) AS distinctMovies
RETURN p.name AS actor, size(distinctMovies) AS movieCount
ORDER BY movieCount DESC
;;
MATCH (m:Movie)
WITH m.released AS distinctYear
RETURN distinctYear, count(*) AS releases
ORDER BY distinctYear
;;
MATCH (p:Person)-[:ACTED_IN]->(m:Movie)
WITH p.name AS distinctName, m
RETURN count(distinctName) AS credited, count(DISTINCT distinctName) AS uniqueNames
;;
MATCH (m:Movie)
WITH DISTINCT m.released AS distinctYear
WITH distinctYear
ORDER BY distinctYear
RETURN collect(distinctYear) AS years
;;
## == procedures
CALL db.labels() YIELD label
RETURN label
ORDER BY label
;;
CALL db.relationshipTypes() YIELD relationshipType AS relType
RETURN relType
;;
CALL db.propertyKeys() YIELD propertyKey
RETURN collect(propertyKey) AS keys
;;
## == warnings due: disconnected parts and full scans
MATCH (a:Person {name: 'Tom Hanks'}), (b:Person {name: 'Meg Ryan'})
RETURN a.born - b.born AS ageGap
## warns: W101
;;
MATCH (n)
RETURN labels(n) AS labels, count(*) AS nodes
ORDER BY nodes DESC
## warns: W201
;;
MATCH ()-[r:RATED]->()
RETURN count(r) AS ratings
## warns: W201
;;
MATCH (n)
WHERE n.name = 'Tom Hanks'
RETURN n
;;
MATCH (a)-[:FOLLOWS]->(b)
RETURN a.name, b.name
## warns: W201
;;
MATCH (n)-[r]->()
RETURN type(r) AS relType, count(*) AS total
ORDER BY total DESC
## warns: W201
;;
MATCH (n)
DETACH DELETE n
## warns: W201
