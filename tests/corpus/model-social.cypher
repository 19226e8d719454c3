## Valid queries in the style language models write for text-to-Cypher tasks,
## over the company and social schema of tests/test_model_queries.py. Format
## and notes as in model-movies.cypher.
## == projection aliases in ORDER BY
MATCH (p:Person)-[w:WORKS_AT]->(c:Company {name: 'Acme'})
RETURN p.name AS employee, w.role AS role, w.since AS since
ORDER BY since
;;
MATCH (c:Company)
RETURN c.name AS company, c.revenue AS revenue
ORDER BY revenue DESC
LIMIT 10
;;
MATCH (c:Company)
WHERE c.founded IS NOT NULL
RETURN c.name AS name, 2024 - c.founded AS age, c.industry AS industry
ORDER BY age DESC, name
;;
MATCH (p:Person)
WHERE p.isActive = true
RETURN p.name AS name, p.email AS email
ORDER BY p.joinedAt DESC
;;
MATCH (pr:Project)
RETURN pr.name AS project, pr.budget AS budget, pr.status AS status
ORDER BY budget DESC, project ASC
SKIP 10 LIMIT 10
;;
MATCH (p:Person)-[:LIVES_IN]->(city:City)
RETURN p.name AS person, city.name AS city, city.country AS country
ORDER BY country, city, person
;;
MATCH (post:Post)
RETURN post.id AS id, post.likes AS likes, left(post.content, 40) AS preview
ORDER BY likes DESC
LIMIT 20
;;
MATCH (p:Person)
RETURN DISTINCT p.age AS age
ORDER BY age
;;
MATCH (p:Person)-[:HAS_SKILL]->(s:Skill)
RETURN DISTINCT s.category AS category
ORDER BY category
;;
MATCH (p:Person)
RETURN p.`full name` AS fullName, p.age AS age
ORDER BY fullName
;;
MATCH (p:Person)
RETURN p.name AS name
ORDER BY p.`full name`, name
;;
MATCH (post:Post)<-[:POSTED]-(author:Person)
WHERE post.likes > 10
RETURN author.name AS author, post.content AS content
ORDER BY post.createdAt DESC
;;
MATCH (c:Company)
RETURN c.name AS company,
       CASE
         WHEN c.employeeCount >= 1000 THEN 'enterprise'
         WHEN c.employeeCount >= 50 THEN 'mid-size'
         ELSE 'startup'
       END AS size
ORDER BY size, company
;;
MATCH (p:Person)
RETURN p.name AS name, p.age AS age
ORDER BY age DESC
SKIP 0
LIMIT 1
;;
## == aggregates, grouping keys and ORDER BY on aggregates
MATCH (p:Person)-[:WORKS_AT]->(c:Company)
RETURN c.name AS company, count(p) AS employees
ORDER BY employees DESC
;;
MATCH (p:Person)-[w:WORKS_AT]->(c:Company)
RETURN c.name AS company, avg(w.salary) AS avgSalary, max(w.salary) AS topSalary, min(w.salary) AS lowSalary
ORDER BY avgSalary DESC
;;
MATCH (p:Person)-[w:WORKS_AT]->(c:Company)
RETURN c.industry AS industry, percentileCont(w.salary, 0.5) AS medianSalary, stDev(w.salary) AS salarySpread
ORDER BY medianSalary DESC
;;
MATCH (p:Person)-[:HAS_SKILL]->(s:Skill)
RETURN s.name AS skill, count(DISTINCT p) AS people
ORDER BY people DESC
LIMIT 10
;;
MATCH (p:Person)-[:LIVES_IN]->(c:City)
RETURN c.country AS country, count(*) AS residents, collect(DISTINCT c.name) AS cities
ORDER BY residents DESC
;;
MATCH (p:Person)-[:POSTED]->(post:Post)
RETURN p.name AS author, count(post) AS posts, sum(post.likes) AS totalLikes, avg(post.likes) AS avgLikes
ORDER BY totalLikes DESC
LIMIT 10
;;
MATCH (post:Post)-[:TAGGED]->(t:Tag)
RETURN t.name AS tag, count(post) AS uses
ORDER BY uses DESC, tag
LIMIT 15
;;
MATCH (p:Person)-[r:WORKS_ON]->(pr:Project)
RETURN pr.name AS project, sum(r.hours) AS totalHours, count(p) AS contributors
ORDER BY totalHours DESC
;;
MATCH (c:Company)-[:RUNS]->(pr:Project)
RETURN c.name, count(pr) AS projects, sum(pr.budget) AS totalBudget
ORDER BY c.name
;;
MATCH (pr:Project)
RETURN pr.status AS status, count(*) AS projects, round(avg(pr.budget)) AS averageBudget
ORDER BY projects DESC
;;
MATCH (p:Person)
RETURN CASE WHEN p.age < 30 THEN 'junior' WHEN p.age < 50 THEN 'mid' ELSE 'senior' END AS bracket,
       count(*) AS people
ORDER BY people DESC
;;
MATCH (p:Person)-[:KNOWS]->(friend:Person)
RETURN p.name AS person, count(friend) AS friendCount
ORDER BY friendCount DESC
LIMIT 5
;;
MATCH (p:Person)-[:LIKES]->(post:Post)<-[:POSTED]-(author:Person)
WHERE p <> author
RETURN author.name AS author, count(DISTINCT p) AS fans
ORDER BY fans DESC
;;
MATCH (p:Person)-[h:HAS_SKILL]->(s:Skill)
RETURN p.name AS person, collect(s.name) AS skills, avg(h.level) AS avgLevel
ORDER BY avgLevel DESC
;;
MATCH (m:Person)-[:MANAGES]->(e:Person)
RETURN m.name AS manager, count(e) AS reports, collect(e.name)[..5] AS someReports
ORDER BY reports DESC
;;
MATCH (p:Person)
RETURN count(p) AS total, count(p.email) AS withEmail, sum(CASE WHEN p.isActive THEN 1 ELSE 0 END) AS activeCount
;;
MATCH (p:Person)-[w:WORKS_AT]->(c:Company)
RETURN c.name AS company, w.role AS role, count(*) AS headcount
ORDER BY company, headcount DESC
;;
MATCH (p:Person)-[w:WORKS_AT]->(c:Company)
RETURN c.name AS company, w.role AS role, avg(w.salary) AS avgSalary
ORDER BY company, avgSalary DESC
;;
MATCH (p:Person)
WHERE p.age IS NOT NULL
WITH p.age / 10 * 10 AS decade, collect(p.name) AS names
RETURN decade, size(names) AS people, names[0] AS example
ORDER BY decade
;;
MATCH (t:Tag)<-[:TAGGED]-(post:Post)
WITH t, count(post) AS uses, avg(post.likes) AS avgLikes
WHERE uses >= 10
RETURN t.name AS tag, uses, round(avgLikes, 1) AS avgLikes
ORDER BY avgLikes DESC
;;
MATCH (p:Person)
RETURN count(*) AS people, avg(p.age) AS averageAge, collect(DISTINCT p.bio)[0] AS someBio
;;
MATCH (p:Person)-[w:WORKS_AT]->(c:Company)
WHERE w.since.year >= 2020
RETURN c.name AS company, w.since.year AS hireYear, count(*) AS hires
ORDER BY company, hireYear
;;
## == WITH chains and WITH ... WHERE
MATCH (p:Person)-[:WORKS_AT]->(c:Company)
WITH c, count(p) AS employees
WHERE employees > 100
RETURN c.name AS bigCompany, employees
ORDER BY employees DESC
;;
MATCH (p:Person)-[:KNOWS]->(f:Person)
WITH p, collect(f) AS friends
WHERE size(friends) >= 3
RETURN p.name AS person, [f IN friends | f.name] AS friendNames
;;
MATCH (p:Person)
WITH p.name AS name, p.age AS age
WHERE p.isActive
RETURN name, age
;;
MATCH (p:Person)-[:POSTED]->(post:Post)
WITH p, post
ORDER BY post.createdAt DESC
WITH p, collect(post)[0] AS latest
RETURN p.name AS author, latest.content AS latestPost, latest.createdAt AS postedAt
ORDER BY postedAt DESC
;;
MATCH (c:Company)<-[w:WORKS_AT]-(p:Person)
WITH c, avg(w.salary) AS avgSalary
WITH avg(avgSalary) AS overall, collect({company: c.name, avg: avgSalary}) AS rows
UNWIND rows AS row
WITH row, overall
WHERE row.avg > overall
RETURN row.company AS company, row.avg AS averageSalary
ORDER BY averageSalary DESC
;;
MATCH (p:Person)-[:HAS_SKILL]->(s:Skill)
WITH p, collect(s.name) AS skills
WHERE 'Python' IN skills AND 'Cypher' IN skills
RETURN p.name AS candidate, skills
;;
MATCH (pr:Project)
WITH pr, duration.between(pr.startDate, coalesce(pr.endDate, date())) AS length
WHERE length.months > 6
RETURN pr.name AS project, length.months AS months
ORDER BY months DESC
;;
MATCH (p:Person)-[:LIVES_IN]->(city:City)
WITH city, count(p) AS residents
ORDER BY residents DESC
LIMIT 3
MATCH (city)<-[:LOCATED_IN]-(c:Company)
RETURN city.name AS city, residents, collect(c.name) AS companies
;;
MATCH (p:Person)
WITH p, p.age AS age, p.isActive AS isActive
WHERE isActive AND age > 40
RETURN p.name AS name, age
;;
MATCH (p:Person)-[:WORKS_AT]->(c:Company)
WITH DISTINCT c
MATCH (c)-[:LOCATED_IN]->(city:City)
RETURN c.name AS company, city.name AS city
;;
MATCH (p:Person)-[:WORKS_ON]->(pr:Project)
WITH pr, collect(p) AS team
WITH pr, team, size(team) AS teamSize
WHERE 2 <= teamSize <= 8
RETURN pr.name AS project, teamSize
;;
WITH $email AS email
MATCH (p:Person {email: email})
RETURN p.name AS name
;;
MATCH (p:Person)-[:POSTED]->(post:Post)
WITH p, count(post) AS posts
ORDER BY posts DESC
LIMIT 10
WHERE posts > 5
RETURN p.name AS author, posts
;;
MATCH (c:Company)
WITH c AS employer
MATCH (employer)<-[w:WORKS_AT]-(p:Person)
RETURN employer.name AS company, count(p) AS staff
ORDER BY staff DESC
;;
MATCH (p:Person)-[:WORKS_AT]->(c:Company)
WITH c, collect(p) AS people
UNWIND people AS person
MATCH (person)-[:LIVES_IN]->(city:City)
RETURN c.name AS company, city.name AS city, count(person) AS residents
ORDER BY company, residents DESC
;;
MATCH (p:Person)
WITH p, [(p)-[:HAS_SKILL]->(s:Skill) | s.name] AS skills
WHERE size(skills) > 0
RETURN p.name AS name, skills
ORDER BY size(skills) DESC
;;
MATCH (p:Person)-[w:WORKS_AT]->(c:Company)
WITH c, w.salary AS salary
ORDER BY salary DESC
WITH c, collect(salary)[0..3] AS topSalaries
RETURN c.name AS company, topSalaries, reduce(s = 0, x IN topSalaries | s + x) AS topTotal
;;
MATCH (p:Person)
WHERE p.email IS NOT NULL
WITH p.email AS email, count(*) AS accounts
WHERE accounts > 1
RETURN email, accounts
ORDER BY accounts DESC
;;
MATCH (p:Person)
WITH p ORDER BY p.joinedAt DESC
WITH collect(p)[0..5] AS newest
UNWIND newest AS n
RETURN n.name AS name, n.joinedAt AS joinedAt
;;
## == OPTIONAL MATCH, UNWIND and comprehensions
MATCH (p:Person)
OPTIONAL MATCH (p)-[w:WORKS_AT]->(c:Company)
RETURN p.name AS person, coalesce(c.name, 'unemployed') AS employer, w.role AS role
;;
MATCH (c:Company)
OPTIONAL MATCH (c)-[:RUNS]->(pr:Project {status: 'active'})
RETURN c.name AS company, count(pr) AS activeProjects
ORDER BY activeProjects DESC
;;
MATCH (post:Post {id: $postId})
OPTIONAL MATCH (reply:Post)-[:REPLY_TO]->(post)
OPTIONAL MATCH (reply)<-[:POSTED]-(author:Person)
RETURN post.content AS original, collect({reply: reply.content, author: author.name}) AS replies
;;
UNWIND ['Python', 'Java', 'Go'] AS skillName
MERGE (s:Skill {name: skillName})
ON CREATE SET s.category = 'Programming'
RETURN s.name
;;
UNWIND $people AS row
MERGE (p:Person {email: row.email})
SET p.name = row.name, p.age = row.age, p.isActive = true
WITH p, row
UNWIND row.skills AS skillName
MERGE (s:Skill {name: skillName})
MERGE (p)-[:HAS_SKILL]->(s)
;;
MATCH (post:Post)
UNWIND post.tags AS tagName
RETURN tagName, count(*) AS uses
ORDER BY uses DESC
;;
MATCH (p:Person)
RETURN p.name AS name,
       [(p)-[:HAS_SKILL]->(s:Skill) | s.name] AS skills,
       [(p)-[:WORKS_AT]->(c:Company) | c.name][0] AS employer
;;
MATCH (p:Person)
RETURN p.name AS name,
       [(p)-[h:HAS_SKILL]->(s:Skill) WHERE h.level >= 4 | s.name + ': ' + toString(h.level)] AS strongSkills
;;
MATCH (p:Person)
WHERE any(skill IN p.skills WHERE toLower(skill) = 'python')
RETURN p.name
;;
MATCH (p:Person)
WHERE size(p.skills) > 3 AND all(s IN p.skills WHERE s IS NOT NULL)
RETURN p.name, size(p.skills) AS skillCount
;;
MATCH (pr:Project)<-[r:WORKS_ON]-(p:Person)
WITH pr, collect(r.hours) AS hours
RETURN pr.name AS project,
       reduce(total = 0, h IN hours | total + h) AS totalHours,
       [h IN hours WHERE h > 40] AS overtime
;;
MATCH (p:Person)-[:KNOWS]->(f:Person)
WITH p, collect(f.age) AS ages
RETURN p.name AS person, none(a IN ages WHERE a < 18) AS onlyAdults, single(a IN ages WHERE a > 90) AS oneNonagenarian
;;
WITH [{name: 'Ada', age: 36}, {name: 'Alan', age: 41}] AS people
UNWIND people AS person
RETURN person.name AS name, person.age AS age
ORDER BY age
;;
MATCH (c:Company)
OPTIONAL MATCH (c)-[:LOCATED_IN]->(city:City)
WITH c, city
WHERE city IS NULL OR city.country <> 'USA'
RETURN c.name AS company, coalesce(city.country, 'unknown') AS country
;;
## == EXISTS, COUNT and COLLECT subqueries
MATCH (p:Person)
WHERE EXISTS { (p)-[:MANAGES]->(:Person) }
RETURN p.name AS manager
;;
MATCH (p:Person)-[:WORKS_AT]->(c:Company)
WHERE NOT EXISTS { (p)-[:HAS_SKILL]->(:Skill {name: 'Cypher'}) }
RETURN p.name AS person, c.name AS company
;;
MATCH (c:Company)
RETURN c.name AS company, COUNT { MATCH (c)<-[:WORKS_AT]-(:Person) } AS employees
ORDER BY employees DESC
;;
MATCH (p:Person)
WHERE COUNT { MATCH (p)-[:POSTED]->(post:Post) WHERE post.likes > 100 } >= 3
RETURN p.name AS popularAuthor
;;
MATCH (p:Person)
RETURN p.name AS person,
       COLLECT { MATCH (p)-[:WORKS_ON]->(pr:Project) RETURN pr.name ORDER BY pr.priority } AS projects
;;
MATCH (c:Company)
RETURN c.name AS company,
       COLLECT { MATCH (c)-[:RUNS]->(pr:Project) WHERE pr.status = 'active' RETURN pr.name } AS active,
       COUNT { MATCH (c)-[:RUNS]->(:Project) } AS allProjects
;;
MATCH (pr:Project)
WHERE EXISTS { (pr)-[:REQUIRES]->(:Skill {category: 'Data'}) }
RETURN pr.name
;;
MATCH (pr:Project)-[:REQUIRES]->(s:Skill)
WITH pr, collect(s) AS needed
WHERE none(skill IN needed WHERE skill.category = 'Legacy') AND EXISTS { (pr)<-[:RUNS]-(:Company) }
RETURN pr.name AS modernProject, [skill IN needed | skill.name] AS skills
;;
MATCH (p:Person)
RETURN p.name AS name,
       COUNT { MATCH (p)-[:KNOWS]->(x:Person) RETURN x
               UNION
               MATCH (x:Person)-[:KNOWS]->(p) RETURN x } AS connections
ORDER BY connections DESC
;;
## == CALL subqueries
MATCH (c:Company)
CALL {
  WITH c
  MATCH (c)<-[w:WORKS_AT]-(p:Person)
  RETURN p.name AS topEarner, w.salary AS salary
  ORDER BY w.salary DESC
  LIMIT 1
}
RETURN c.name AS company, topEarner, salary
;;
MATCH (p:Person {email: $email})
CALL {
  WITH p
  MATCH (p)-[:POSTED]->(post:Post)
  RETURN post AS item, post.createdAt AS at
  UNION
  WITH p
  MATCH (p)-[l:LIKES]->(post:Post)
  RETURN post AS item, l.at AS at
}
RETURN item.content AS activity, at
ORDER BY at DESC
LIMIT 20
;;
CALL {
  MATCH (p:Person) RETURN 'Person' AS kind, count(p) AS total
  UNION ALL
  MATCH (c:Company) RETURN 'Company' AS kind, count(c) AS total
  UNION ALL
  MATCH (pr:Project) RETURN 'Project' AS kind, count(pr) AS total
}
RETURN kind, total
ORDER BY total DESC
;;
MATCH (pr:Project)
CALL {
  WITH pr
  MATCH (pr)<-[r:WORKS_ON]-(:Person)
  RETURN sum(r.hours) AS hoursLogged
}
WITH pr, hoursLogged
WHERE hoursLogged > pr.budget / 100
RETURN pr.name AS project, hoursLogged
;;
MATCH (p:Person)
WHERE p.isActive = false
CALL {
  WITH p
  MATCH (p)-[k:KNOWS]->(:Person)
  DELETE k
}
RETURN count(p) AS deactivated
;;
CALL {
  MATCH (p:Person) RETURN p AS member
  UNION
  MATCH (c:Company)<-[:WORKS_AT]-(p:Person) RETURN p AS member
}
RETURN member.name AS name, member.email AS email
;;
CALL {
  MATCH (p:Person) RETURN p AS node
  UNION
  MATCH (c:Company) RETURN c AS node
}
RETURN node.name AS name, node.industry AS industry, node.email AS email
;;
## == UNION at the top level
MATCH (p:Person)-[:WORKS_AT]->(c:Company {name: 'Acme'})
RETURN p.name AS name, 'employee' AS relation
UNION
MATCH (p:Person)-[:WORKS_ON]->(:Project)<-[:RUNS]-(c:Company {name: 'Acme'})
RETURN p.name AS name, 'contributor' AS relation
;;
MATCH (c:Company) RETURN c.name AS name, 'company' AS type
UNION ALL
MATCH (city:City) RETURN city.name AS name, 'city' AS type
;;
## == updates: CREATE, MERGE, SET, REMOVE, DELETE, FOREACH
CREATE (p:Person {name: 'Ada Lovelace', email: 'ada@example.com', age: 36, isActive: true, joinedAt: datetime()})
RETURN p
;;
CREATE (c:Company {name: 'Initech', industry: 'Software', founded: 1999})-[:LOCATED_IN]->(city:City {name: 'Austin', country: 'USA'})
RETURN c, city
;;
MATCH (p:Person {email: 'ada@example.com'})
MATCH (c:Company {name: 'Initech'})
MERGE (p)-[w:WORKS_AT]->(c)
ON CREATE SET w.since = date(), w.role = 'Engineer', w.salary = 90000
ON MATCH SET w.role = 'Senior Engineer'
RETURN p.name, w.role, c.name
;;
MERGE (t:Tag {name: toLower($tag)})
RETURN t.name AS tag
;;
MATCH (p:Person {name: 'Ada Lovelace'})
SET p += {age: 37, isActive: true, bio: 'First programmer'}
RETURN p.name, p.age
;;
MATCH (p:Person {name: 'Ada Lovelace'})
SET p.`full name` = 'Augusta Ada King', p.location = point({latitude: 51.5, longitude: -0.12})
;;
MATCH (p:Person)
WHERE p.joinedAt < datetime('2020-01-01T00:00:00Z')
SET p.isActive = false
RETURN count(p) AS deactivated
;;
MATCH (p:Person {email: $email})
REMOVE p.bio, p.location
RETURN p
;;
MATCH (p:Person)-[k:KNOWS]->(q:Person)
WHERE k.strength < 0.1
DELETE k
;;
MATCH (post:Post)
WHERE post.createdAt < datetime() - duration({years: 5})
DETACH DELETE post
;;
MATCH (p:Person {name: 'Ada Lovelace'})
CREATE (post:Post {id: randomUUID(), content: 'Hello graph world', createdAt: datetime(), likes: 0})
CREATE (p)-[:POSTED]->(post)
WITH post
UNWIND ['graphs', 'intro'] AS tagName
MERGE (t:Tag {name: tagName})
MERGE (post)-[:TAGGED]->(t)
;;
MATCH (p:Person {name: 'Ada Lovelace'})
FOREACH (skill IN ['Mathematics', 'Programming'] |
  MERGE (s:Skill {name: skill})
  MERGE (p)-[h:HAS_SKILL]->(s)
  ON CREATE SET h.level = 5)
;;
MATCH (post:Post {id: $postId})
FOREACH (tag IN post.tags |
  MERGE (t:Tag {name: tag})
  CREATE (post)-[:TAGGED]->(t))
;;
MATCH (c:Company {name: 'Initech'})
FOREACH (i IN range(1, 3) |
  CREATE (pr:Project {name: 'Project ' + toString(i), status: 'planned', priority: i})
  CREATE (c)-[:RUNS]->(pr))
;;
MATCH (p:Person)-[:POSTED]->(post:Post)
WITH p, collect(post) AS posts
FOREACH (x IN posts | SET x.likes = coalesce(x.likes, 0))
;;
MATCH (m:Person {name: 'Grace'})
FOREACH (name IN $reports |
  MERGE (e:Person {name: name})
  MERGE (m)-[:MANAGES]->(e)
  FOREACH (skill IN ['Onboarding'] |
    MERGE (s:Skill {name: skill})
    MERGE (e)-[:HAS_SKILL]->(s)))
;;
UNWIND $likes AS like
MATCH (p:Person {email: like.email})
MATCH (post:Post {id: like.postId})
MERGE (p)-[l:LIKES]->(post)
ON CREATE SET l.at = datetime(like.at), post.likes = coalesce(post.likes, 0) + 1
;;
MATCH (a:Person {email: $a}), (b:Person {email: $b})
MERGE (a)-[k:KNOWS]->(b)
ON CREATE SET k.since = date(), k.strength = 0.5
ON MATCH SET k.strength = k.strength + 0.1
## warns: W101
;;
MATCH (c:Company {name: 'Initech'})
SET c = {name: 'Initech', industry: 'Software', founded: 1999, employeeCount: 250}
RETURN c
;;
MATCH (pr:Project {name: $name})
SET pr.status = CASE WHEN pr.endDate < date() THEN 'done' ELSE 'active' END
RETURN pr.name, pr.status
;;
MATCH path = (a:Person {name: 'Alice'})-[:KNOWS*1..3]->(b:Person)
FOREACH (k IN relationships(path) | SET k.strength = coalesce(k.strength, 0) + 0.1)
RETURN b.name AS reached
;;
MATCH (p:Person)-[k:KNOWS]->(:Person)
WHERE k.since < date('2000-01-01')
REMOVE k.strength
;;
MATCH (p:Person {name: 'Bob'})
SET p:Person, p.isActive = true
RETURN p
;;
MATCH (c:Company)-[:RUNS]->(pr:Project)
WITH c, sum(pr.budget) AS spend, collect(pr.name) AS projects
WHERE spend > 1000000
SET c.revenue = coalesce(c.revenue, 0)
RETURN c.name AS company, spend, projects
;;
UNWIND $posts AS row
MATCH (author:Person {email: row.author})
CREATE (post:Post {id: row.id, content: row.content, createdAt: datetime(row.createdAt), likes: 0, tags: row.tags})
CREATE (author)-[:POSTED]->(post)
FOREACH (tagName IN row.tags |
  MERGE (t:Tag {name: toLower(tagName)})
  MERGE (post)-[:TAGGED]->(t))
;;
## == functions on strings, numbers, lists and graph elements
MATCH (p:Person)
WHERE toLower(p.email) ENDS WITH '@example.com'
RETURN p.name, split(p.email, '@')[1] AS domain
;;
MATCH (p:Person)
RETURN split(p.email, '@')[1] AS domain, count(*) AS users
ORDER BY users DESC
;;
MATCH (c:Company)
RETURN toUpper(left(c.name, 3)) AS ticker, c.name AS company
;;
MATCH (post:Post)
WHERE post.content CONTAINS 'graph' AND size(post.content) < 280
RETURN post.id, substring(post.content, 0, 50) AS snippet, char_length(post.content) AS chars
;;
MATCH (post:Post)
RETURN post.id AS id, size(split(post.content, ' ')) AS words, btrim(post.content) AS trimmed
;;
MATCH (c:Company)
RETURN c.name AS name, replace(toLower(c.name), ' ', '-') AS slug, trim(c.website) AS site
;;
MATCH (p:Person)
RETURN p.name AS name, coalesce(p.`full name`, p.name) AS displayName, isEmpty(p.skills) AS noSkills
;;
MATCH (p:Person)-[w:WORKS_AT]->(c:Company)
RETURN p.name AS name, round(w.salary / 12.0, 2) AS monthly, toInteger(w.salary / 1000) AS thousands
;;
MATCH (c:Company)
WHERE c.revenue > 0 AND c.employeeCount > 0
RETURN c.name AS company, round(toFloat(c.revenue) / c.employeeCount) AS revenuePerEmployee
ORDER BY revenuePerEmployee DESC
;;
MATCH (c:City)
RETURN c.name AS city, log10(c.population) AS magnitude, sqrt(c.population) AS root
;;
MATCH (p:Person)
RETURN p.name AS name, labels(p) AS labels, keys(p) AS keys, elementId(p) AS id
LIMIT 5
;;
MATCH (p:Person)-[r]->(x)
WHERE p.name = 'Ada Lovelace'
RETURN type(r) AS rel, labels(x)[0] AS target, properties(r) AS props
;;
MATCH (p:Person)-[r:KNOWS|MANAGES]->(q:Person)
RETURN type(r) AS kind, count(*) AS edges
;;
MATCH (post:Post)
RETURN post.id AS id, valueType(post.likes) AS likesType, toStringOrNull(post.likes) AS likesText
;;
MATCH (p:Person)
RETURN p.name, head(p.skills) AS firstSkill, last(p.skills) AS lastSkill, tail(p.skills) AS otherSkills, reverse(p.skills) AS backwards
;;
MATCH (p:Person)
RETURN p.name AS name, p.skills[0..2] AS topTwo, p.skills[-1] AS latestSkill
;;
## == temporal and spatial values
MATCH (p:Person)
WHERE p.joinedAt >= datetime() - duration('P7D')
RETURN p.name AS newcomer, p.joinedAt AS joined
ORDER BY joined DESC
;;
MATCH (p:Person)-[w:WORKS_AT]->(c:Company)
RETURN p.name AS name, c.name AS company, duration.between(w.since, date()).years AS tenure
ORDER BY tenure DESC
;;
MATCH (p:Person)
RETURN date.truncate('month', p.joinedAt) AS cohort, count(*) AS signups
ORDER BY cohort
;;
MATCH (p:Person)
WHERE p.joinedAt.year = 2023
RETURN p.joinedAt.month AS month, count(*) AS joined
ORDER BY month
;;
MATCH (pr:Project)
WHERE pr.endDate IS NOT NULL AND pr.endDate < date()
RETURN pr.name AS overdue, duration.inDays(pr.endDate, date()).days AS daysLate
ORDER BY daysLate DESC
;;
MATCH (post:Post)
WHERE date(post.createdAt) = date() - duration({days: 1})
RETURN count(post) AS postsYesterday
;;
MATCH (post:Post)
RETURN post.createdAt.dayOfWeek AS weekday, count(*) AS posts
ORDER BY weekday
;;
MATCH (p:Person)-[:LIVES_IN]->(c:City)
WITH p, point.distance(p.location, c.location) AS metres
WHERE metres < 5000
RETURN p.name AS nearCentre, round(metres) AS metres
;;
MATCH (c:City {name: 'Berlin'})
MATCH (other:City)
WHERE other <> c AND point.distance(c.location, other.location) < 300000
RETURN other.name AS nearbyCity, round(point.distance(c.location, other.location) / 1000) AS km
ORDER BY km
;;
WITH point({latitude: 52.52, longitude: 13.405}) AS berlin
MATCH (p:Person)
WHERE p.location IS NOT NULL
RETURN p.name AS name, point.distance(p.location, berlin) AS distance
ORDER BY distance
LIMIT 10
;;
MATCH (c:City)
WHERE point.withinBBox(c.location, point({longitude: 5.0, latitude: 47.0}), point({longitude: 15.0, latitude: 55.0}))
RETURN c.name AS germanCity
;;
MATCH (p:Person)
RETURN p.name AS name, datetime({epochMillis: timestamp()}) AS checkedAt, localdatetime() AS local
LIMIT 1
;;
## == paths, hierarchies and variable-length relationships
MATCH (ceo:Person {name: $ceo})-[:MANAGES*1..5]->(e:Person)
RETURN e.name AS employee
;;
MATCH path = (boss:Person)-[:MANAGES*]->(e:Person {name: 'Bob'})
RETURN [n IN nodes(path) | n.name] AS chain, length(path) AS levels
ORDER BY levels DESC
LIMIT 1
## warns: W202
;;
MATCH path = shortestPath((a:Person {name: 'Alice'})-[:KNOWS*..6]-(b:Person {name: 'Bob'}))
RETURN length(path) AS separation, [n IN nodes(path) | n.name] AS via
;;
MATCH (p:Person {name: 'Alice'})-[:KNOWS*2..2]->(fof:Person)
WHERE NOT EXISTS { (p)-[:KNOWS]->(fof) } AND fof <> p
RETURN fof.name AS suggestion, count(*) AS mutualPaths
ORDER BY mutualPaths DESC
LIMIT 10
;;
MATCH (reply:Post)-[:REPLY_TO*1..10]->(root:Post)
WHERE NOT EXISTS { (root)-[:REPLY_TO]->(:Post) }
RETURN root.id AS thread, count(reply) AS replies
ORDER BY replies DESC
;;
MATCH p = (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c:Person)
WHERE a.name = 'Alice' AND c <> a
RETURN DISTINCT c.name AS secondDegree, [r IN relationships(p) | r.since] AS since
;;
MATCH path = (a:Person)-[:MANAGES*1..4]->(e:Person)
WHERE a.name = 'Grace'
UNWIND nodes(path) AS member
RETURN DISTINCT member.name AS name
;;
MATCH path = (a:Person {name: 'Alice'})-[:KNOWS*1..4]->(b:Person)
WHERE all(n IN nodes(path) WHERE n.age > 20)
RETURN b.name, length(path) AS hops
ORDER BY hops
;;
## == multi-hop business questions
MATCH (p:Person)-[:WORKS_AT]->(c:Company)-[:LOCATED_IN]->(city:City)
WHERE NOT EXISTS { (p)-[:LIVES_IN]->(city) }
RETURN p.name AS commuter, c.name AS company, city.name AS officeCity
;;
MATCH (pr:Project)-[req:REQUIRES]->(s:Skill)<-[h:HAS_SKILL]-(p:Person)
WHERE h.level >= req.level
RETURN pr.name AS project, collect(DISTINCT p.name) AS qualified
ORDER BY size(qualified) DESC
;;
MATCH (c:Company)-[:RUNS]->(pr:Project)<-[w:WORKS_ON]-(p:Person)
WHERE NOT EXISTS { (p)-[:WORKS_AT]->(c) }
RETURN c.name AS company, pr.name AS project, collect(p.name) AS externals
;;
MATCH (a:Person)-[:WORKS_AT]->(c:Company)<-[:WORKS_AT]-(b:Person)
WHERE elementId(a) < elementId(b) AND EXISTS { (a)-[:KNOWS]->(b) }
RETURN c.name AS company, count(*) AS colleaguePairs
ORDER BY colleaguePairs DESC
;;
MATCH (p:Person)-[:POSTED]->(post:Post)-[:TAGGED]->(t:Tag {name: 'neo4j'})
MATCH (fan:Person)-[:LIKES]->(post)
RETURN p.name AS author, count(DISTINCT fan) AS audience, collect(DISTINCT post.id) AS posts
ORDER BY audience DESC
;;
MATCH (m:Person)-[:MANAGES]->(e:Person)-[w:WORKS_AT]->(c:Company)
WITH m, c, avg(w.salary) AS teamAvg
MATCH (m)-[mw:WORKS_AT]->(c)
RETURN m.name AS manager, c.name AS company, mw.salary AS ownSalary, teamAvg
ORDER BY ownSalary - teamAvg DESC
;;
MATCH (p:Person)-[:LIVES_IN]->(city:City)<-[:LOCATED_IN]-(c:Company)<-[:WORKS_AT]-(p)
RETURN city.name AS city, count(DISTINCT p) AS localEmployees
ORDER BY localEmployees DESC
;;
MATCH (p:Person)-[:HAS_SKILL]->(s:Skill)<-[:REQUIRES]-(pr:Project)
WHERE NOT EXISTS { (p)-[:WORKS_ON]->(pr) }
RETURN pr.name AS project, collect(DISTINCT p.name)[..5] AS candidates
;;
MATCH (a:Person)-[:KNOWS]-(b:Person)
WHERE a.name = 'Alice'
RETURN b.name AS friend
;;
MATCH (p:Person {name: $name})-[:KNOWS]->(friend:Person)-[:KNOWS]->(fof:Person)
WHERE fof <> p AND NOT EXISTS { (p)-[:KNOWS]->(fof) }
WITH fof, count(friend) AS mutualFriends
RETURN fof.name AS suggestion, mutualFriends
ORDER BY mutualFriends DESC
LIMIT 5
;;
MATCH (p:Person)-[l:LIKES]->(post:Post)
WITH p, l, post
ORDER BY l.at DESC
RETURN p.name AS person, collect(post.id)[0] AS lastLiked, max(l.at) AS lastLikeAt
ORDER BY lastLikeAt DESC
;;
## == keyword-like names, backticks and other surface forms
MATCH (p:Person)
WITH count(DISTINCT p.email) AS distinctEmails, count(p) AS allPeople
RETURN distinctEmails, allPeople, allPeople - distinctEmails AS duplicates
;;
MATCH (p:Person)-[:WORKS_AT]->(c:Company)
WITH c, collect(p) AS staff, count(p) AS orderCount
RETURN c.name AS company, orderCount, [s IN staff | s.name] AS onlyNames
ORDER BY orderCount DESC
;;
MATCH (p:Person)
WITH p.isActive AS isActive, count(*) AS inGroup
RETURN isActive, inGroup
ORDER BY inGroup DESC
;;
MATCH (p:Person)
RETURN p.bio AS notes, p.joinedAt AS asOf, p.age AS byAge, p.email AS endpoint, p.name AS optionalName
;;
MATCH (p:Person)-[h:HAS_SKILL]->(s:Skill)
WITH s, h.level AS descLevel, h.years AS ascYears
RETURN s.name AS skill, max(descLevel) AS setLevel, min(ascYears) AS whereFrom
;;
MATCH (`employee`:Person)-[`job`:WORKS_AT]->(`company`:Company)
RETURN `employee`.name AS `Employee Name`, `job`.role AS `Role`, `company`.name AS `Company`
ORDER BY `Employee Name`
;;
MATCH (p:`Person`)-[:`LIVES_IN`]->(c:`City`)
WHERE c.`country` = 'Germany'
RETURN p.`name` AS name, c.name AS city
;;
MATCH (p:Person)
WHERE p.age > $minAge AND p.age < $maxAge AND p.isActive
RETURN p.name AS name, p.age AS age
ORDER BY age
SKIP $skip
LIMIT $limit
;;
// Which projects are over budget?
MATCH (pr:Project)
WHERE pr.status <> 'done' // still running
  AND pr.budget < 10000
RETURN pr.name AS project, pr.budget AS budget
;;
match (c:Company) where c.industry in ['Software', 'Hardware'] return c.name as name order by name;
;;
MATCH (p:Person) WHERE NOT p.isActive OR p.email IS NULL RETURN p.name AS inactiveOrUnreachable
;;
MATCH (p:Person)
WHERE p.name =~ 'A.*' AND (p.age >= 18 AND p.age <= 65)
RETURN p.name, p.age
;;
MATCH (`p`:Person)-[:WORKS_AT]->(`c`:Company)
RETURN p.name AS person, c.name AS company
ORDER BY person
;;
MATCH (p:Person)-[k:KNOWS]->(q:Person)
RETURN p.name AS `name`, k.`since` AS since
ORDER BY name, since
;;
## == procedures
CALL db.labels() YIELD label
RETURN count(label) AS labelCount
;;
CALL db.relationshipTypes() YIELD relationshipType
WITH relationshipType
WHERE relationshipType STARTS WITH 'WORKS'
RETURN relationshipType
;;
## == warnings due: disconnected parts and full scans
MATCH (p:Person {email: $email}), (c:Company {name: $company})
CREATE (p)-[:WORKS_AT {since: date(), role: $role}]->(c)
## warns: W101
;;
MATCH (n)
WHERE n.name IS NOT NULL
RETURN DISTINCT labels(n) AS kinds
;;
MATCH (n)
RETURN count(n) AS nodes
## warns: W201
;;
MATCH ()-[k:KNOWS]->()
RETURN avg(k.strength) AS averageStrength
## warns: W201
